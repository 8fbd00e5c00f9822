// Transfers of several files: the marked files of a directory, the marked
// files of a cached tree, a file named by its remote path, and uploads of
// marked local files. Each file goes through transfer_file.
#pragma once
#include <string>

#include "config/command_ids.h"
#include "remote_ops/batch_progress.h"

// The key bound to a command, for a message that points to it; the key
// bindings live above this layer and install it at start-up.
extern std::string (*command_key_hook)(CommandCode command);

// The commands: the first three from the remote panel, returning the parts
// of the screen to draw; the uploads from the local panel (installed as
// local_upload_hook and local_tree_upload_hook at start-up), which ask for
// their redraw themselves.
int download();
int download_all_dirs();
int download_byname();
void upload();
// The marked local directories as trees, with the marked files beside them,
// into the remote panel's directory, after asking.
void upload_tree();

// The marked files of the current remote directory into the local panel's
// directory; with local_name, only the entry under the cursor, under that
// name. These return how the files of the batch ended.
BatchTally download_marked(const char* local_name);
// The marked files of the cached directories: keep rebuilds the tree of the
// current directory locally, otherwise every cached directory's files land
// in the local panel's directory.
BatchTally download_tree(int keep);
// remote_path relative to the current remote directory, or absolute.
BatchTally download_by_name(const char* remote_path, const char* local_name);
// The local entry under the cursor, stored as remote_name.
BatchTally upload_one(const char* remote_name);
BatchTally upload_marked();
// The common ending of the download commands: bell, pause with the end
// line, the local directory read again, the remote panel shown: returns
// the parts to draw.
int transfer_finished(const BatchTally& tally);
// The common ending of the upload commands: bell, pause with the end line,
// the remote directory read again, the local panel shown and redrawn.
void upload_finished(const BatchTally& tally);
