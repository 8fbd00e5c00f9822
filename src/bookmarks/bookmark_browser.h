// The bookmark browser and the saving of the current site as a bookmark.
#pragma once
#include <string>

// 1 when the user chose a bookmark: the outputs hold its host, port, path,
// user and password (the anonymous ones for a bookmark without a user).
// 0 when the browser was left without a choice.
int bookmark_browser(std::string& host, int& port, std::string& path, std::string& user,
                     std::string& password);

// Bookmarks the given site and directory in a folder the user chooses.
void add_bookmark(const char* host, int port, const char* path, const char* user,
                  const char* password);

// Lets the user pick a folder of the loaded store and appends a bookmark of
// the site to it, without the password (and without the user when it is
// the anonymous one). 1 when it was added.
int choose_folder(const char* host, int port, const char* path, const char* user,
                  const char* password, const char* description);
