// Process-wide settings read from tarn.ini. Every part of the program reads
// them directly; only load_settings() and a few commands change them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct IniText;

using Attribute = std::uint8_t;

struct Colours {
  Attribute pointer_marked_dir, pointer_marked, pointer_dir, pointer, pointer_desc;
  Attribute marked_dir, marked, dir, regular_file, file_description;
  Attribute status, status_local, transfer_status, help;
  Attribute dialog_box_text, dialog_box_text_warn, dialog_box_selected, dialog_box_entryfield;
  Attribute controlconn_header, controlconn_respline, controlconn_command, controlconn_comment;
  Attribute bookmark_background, bookmark_pointer, bookmark_hostpath, bookmark_hostpath_pointer;
  Attribute viewer_text, viewer_header, viewer_foundtext;
  bool operator==(const Colours&) const = default;
};

struct Settings {
  Colours colours;
  // [options]
  int debug, transfer_bell, login_bell, transfer_pause, log_transfers;
  int save_bookmark_at_logoff, auto_switch_to_control;
  int default_sort, default_dir_mode, preserve_timestamp, bmk_show_server_info;
  int preserve_upload_times;  // MFMT after an upload, where the server offers it
  int default_local_sort, login_retry, auto_fetch_descriptions;
  int desc_size_warn, desc_time_warn, dereference_links, show_dotted;
  int max_listing_size, max_view_size;  // MiB; see mib_limit()
  int parallel_transfers;  // as read; parallel_sessions() clamps it
  int background_transfers;  // every batch goes to the transfer queue
  std::string text_viewer, text_editor, log_transfers_name, bookmarks_file;
  std::string default_download_path;
  // [network]
  std::string anonymous_name, anonymous_password;
  int default_port, network_timeout;
  std::string use_tls;  // "auto", "yes" or "no": AUTH TLS at every login
  std::string use_mlsd;  // "auto" or "no": MLSD listings where the server offers them
  int keepalive;         // seconds between NOOPs while the user is idle; 0 none
  // [firewalling]
  int firewall_type, use_pasv_mode;
  std::string firewall_host, firewall_login, firewall_password;
  int firewall_port;
  // Derived by load_settings().
  std::string list_options;  // " -lLa" by default
  int use_list_options;      // 1 after every load
  int descriptions_on;       // copy of auto-fetch-descriptions, toggled at run time
  bool operator==(const Settings&) const = default;
};

extern Settings settings;
extern std::string settings_path;

// The settings the calling thread reads: `settings` on the main thread; on
// a batch's connection, the copy taken when the batch began, so that the
// user may edit the settings file while it runs. The engine reads these.
const Settings& thread_settings();
// Makes copy the calling thread's settings (nullptr: `settings` again).
void use_settings_copy(std::shared_ptr<const Settings> copy);

// Reads settings_path and sets every setting, colour and key binding.
// Returns only on success; failures print on stderr and exit with status 1.
void load_settings();
// A size setting in MiB as bytes; values below 1 count as 1 MiB, so that a
// mistyped setting still lets something through.
inline std::uint64_t mib_limit(int mib) { return static_cast<std::uint64_t>(mib < 1 ? 1 : mib) << 20; }
// Seconds any wait on a server may take, from network-timeout: every reply,
// connection, handshake and transfer pass is bounded by this one figure.
int network_timeout_seconds();
// Connections a batch may use at once, from parallel-transfers: 1 to
// PARALLEL_SESSIONS_MAX, 1 the one browsing connection alone.
constexpr int PARALLEL_SESSIONS_MAX = 16;
int parallel_sessions();
void set_default_colours();

// Results of read_settings().
enum : int {
  SETTINGS_OK = 0,
  SETTINGS_UNREADABLE = 1,   // no settings file, or not readable
  SETTINGS_LOAD_FAILED = 2,  // ini_load() failed
  SETTINGS_NO_EMAIL = 3,     // no anonymous password and none derivable
};

// Finds the login and host name that make up the default anonymous
// password; 1 when both were found.
using IdentityLookup = int (*)(std::string& login, std::string& host);
int system_identity(std::string& login, std::string& host);
// The choice system_identity() makes from what the system reported (nullptr
// or empty = unknown): the resolver's name before the machine's own, the
// terminal's login before the password database's account.
int choose_identity(const char* host_name, const char* official_name, const char* login_name,
                    const char* account_name, std::string& login, std::string& host);

// Whether the notice of a made-up anonymous password may wait for ENTER
// (it never does without a terminal); off for runs that scripts make.
extern bool settings_may_wait;

// load_settings() without the exit: reports on stderr and returns a result
// above. `identity` supplies the default anonymous password's parts.
int read_settings(IdentityLookup identity);

// Settings that only some values make sense for.
struct SettingRange {
  const char* key;
  int Settings::*value;
  int lowest, highest;
  int fallback;  // what a value outside lowest..highest is replaced by
};
// Called for each setting found out of its range, before it is replaced.
using RangeReport = void (*)(const SettingRange& range, int value);
// Replaces every setting outside its range by its fallback, reporting each;
// the number replaced.
int fix_setting_ranges(RangeReport report);

struct IniText;
// The key bindings belong to the command layer: it installs, at start-up,
// the reader that read_settings() hands the settings file to. Without one
// the bindings are left as they are.
using KeySectionReader = void (*)(const IniText& ini);
void set_key_section_reader(KeySectionReader reader);
