/*
 * Fills the global settings from tarn.ini in user_dir. On the first start a copy of system_dir's
 * tarn.ini is installed, then the file is loaded through the ini reader and every row of
 * setting_keys is applied in order, each by its kind, with its own default. After that the listing
 * options are derived, the raw ini text goes to an optional key-section reader, and an empty
 * anonymous password is replaced by login@host. Range checks run separately through
 * fix_setting_ranges. Threads can read a private snapshot set by use_settings_copy instead of the
 * global.
 */
#include "config/settings.h"

#include <fcntl.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <iterator>

#include "config/ini.h"
#include "config/messages.h"
#include "core/app.h"
#include "util/clock.h"
#include "util/paths.h"

Settings settings;
// Set by read_settings and used in every message that names the file.
std::string settings_path;
// When false, derive_anonymous_password never pauses for Enter.
bool settings_may_wait = true;

namespace {

// Selects which default and which member pointer of a SettingKey row are used.
enum class Kind { colour, flag, number, text };

// One key of the settings file: where it lives, how it is read, its default
// and the member it sets.
struct SettingKey {
  const char* section;
  const char* key;
  Kind kind;
  int number = 0;                      // default of a colour, flag or number
  const char* text = "";               // default of a text
  bool text_in_user_dir = false;       // the default is user_dir joined with `text`
  std::size_t max_length = 0;          // texts are cut to this many characters
  // Only the member pointer for the row's kind is set; the builders leave the others null.
  Attribute Colours::*colour = nullptr;
  int Settings::*value = nullptr;      // flag or number
  std::string Settings::*string = nullptr;
  int Settings::*only_if = nullptr;    // read only while this flag is on
};

// Designated initializers leave every other field at its default, so a colour row carries no value
// or string pointer.
constexpr SettingKey colour(const char* key, int def, Attribute Colours::*member) {
  return {.section = "colours", .key = key, .kind = Kind::colour, .number = def, .colour = member};
}

constexpr SettingKey flag(const char* section, const char* key, int def, int Settings::*member) {
  return {.section = section, .key = key, .kind = Kind::flag, .number = def, .value = member};
}

constexpr SettingKey number(const char* section, const char* key, int def, int Settings::*member) {
  return {.section = section, .key = key, .kind = Kind::number, .number = def, .value = member};
}

constexpr SettingKey text(const char* section, const char* key, const char* def,
                          std::size_t max_length, std::string Settings::*member) {
  return {.section = section, .key = key, .kind = Kind::text, .text = def,
          .max_length = max_length, .string = member};
}

// A text whose default is a file in the user's directory.
constexpr SettingKey user_file(const char* key, const char* file, std::string Settings::*member,
                               int Settings::*only_if = nullptr) {
  return {.section = "options", .key = key, .kind = Kind::text, .text = file,
          .text_in_user_dir = true, .max_length = 255, .string = member, .only_if = only_if};
}

// Read in this order: log-transfers-name depends on log-transfers above it.
const SettingKey setting_keys[] = {
    colour("pointer-marked-dir", 0x3A, &Colours::pointer_marked_dir),
    colour("pointer-marked", 0x3E, &Colours::pointer_marked),
    colour("pointer-dir", 0x31, &Colours::pointer_dir),
    colour("pointer", 0x30, &Colours::pointer),
    colour("pointer-desc", 0x30, &Colours::pointer_desc),
    colour("marked-dir", 0x0A, &Colours::marked_dir),
    colour("marked", 0x0E, &Colours::marked),
    colour("dir", 0x02, &Colours::dir),
    colour("regular-file", 0x07, &Colours::regular_file),
    colour("file-description", 0x06, &Colours::file_description),
    colour("status", 0x17, &Colours::status),
    colour("status-local", 0x1F, &Colours::status_local),
    colour("transfer-status", 0x17, &Colours::transfer_status),
    colour("help", 0x30, &Colours::help),
    colour("dialog-box-text", 0x17, &Colours::dialog_box_text),
    colour("dialog-box-text-warn", 0x47, &Colours::dialog_box_text_warn),
    colour("dialog-box-selected", 0x70, &Colours::dialog_box_selected),
    colour("dialog-box-entryfield", 0x30, &Colours::dialog_box_entryfield),
    colour("controlconn-header", 0x17, &Colours::controlconn_header),
    colour("controlconn-respline", 0x07, &Colours::controlconn_respline),
    colour("controlconn-command", 0x0A, &Colours::controlconn_command),
    colour("controlconn-comment", 0x0C, &Colours::controlconn_comment),
    colour("bookmark-background", 0x70, &Colours::bookmark_background),
    colour("bookmark-pointer", 0x30, &Colours::bookmark_pointer),
    colour("bookmark-hostpath", 0x74, &Colours::bookmark_hostpath),
    colour("bookmark-hostpath-pointer", 0x34, &Colours::bookmark_hostpath_pointer),
    colour("viewer-text", 0x07, &Colours::viewer_text),
    colour("viewer-header", 0x30, &Colours::viewer_header),
    colour("viewer-foundtext", 0x0C, &Colours::viewer_foundtext),

    flag("options", "debug", 0, &Settings::debug),
    flag("options", "transfer-bell", 1, &Settings::transfer_bell),
    flag("options", "login-bell", 1, &Settings::login_bell),
    flag("options", "transfer-pause", 1, &Settings::transfer_pause),
    flag("options", "log-transfers", 1, &Settings::log_transfers),
    flag("options", "save-bookmark-at-logoff", 0, &Settings::save_bookmark_at_logoff),
    flag("options", "auto-switch-to-control", 0, &Settings::auto_switch_to_control),
    number("options", "default-sort", 1, &Settings::default_sort),
    number("options", "default-dir-mode", 2, &Settings::default_dir_mode),
    flag("options", "preserve-timestamp", 1, &Settings::preserve_timestamp),
    flag("options", "preserve-upload-times", 0, &Settings::preserve_upload_times),
    flag("options", "bmk-show-server-info", 1, &Settings::bmk_show_server_info),
    number("options", "default-local-sort", 1, &Settings::default_local_sort),
    number("options", "login-retry", 300, &Settings::login_retry),
    flag("options", "auto-fetch-descriptions", 1, &Settings::auto_fetch_descriptions),
    number("options", "desc-size-warn", 50, &Settings::desc_size_warn),
    number("options", "desc-time-warn", 25, &Settings::desc_time_warn),
    flag("options", "dereference-links", 1, &Settings::dereference_links),
    flag("options", "show-dotted", 1, &Settings::show_dotted),
    number("options", "max-listing-size", 256, &Settings::max_listing_size),
    number("options", "max-view-size", 64, &Settings::max_view_size),
    number("options", "parallel-transfers", 1, &Settings::parallel_transfers),
    flag("options", "background-transfers", 0, &Settings::background_transfers),
    text("options", "text-viewer", "/usr/bin/vi", 255, &Settings::text_viewer),
    text("options", "text-editor", "/usr/bin/vi", 255, &Settings::text_editor),
    user_file("log-transfers-name", "tarn.fls", &Settings::log_transfers_name, &Settings::log_transfers),
    user_file("bookmarks-file", "tarn.bmk", &Settings::bookmarks_file),
    text("options", "default-download-path", "", 255, &Settings::default_download_path),

    text("network", "anonymous-name", "anonymous", 31, &Settings::anonymous_name),
    text("network", "anonymous-password", "", 63, &Settings::anonymous_password),
    number("network", "default-port", 21, &Settings::default_port),
    number("network", "network-timeout", 300, &Settings::network_timeout),
    text("network", "use-TLS", "no", 4, &Settings::use_tls),
    text("network", "use-MLSD", "auto", 4, &Settings::use_mlsd),
    number("network", "keepalive", 0, &Settings::keepalive),

    number("firewalling", "firewall-type", 0, &Settings::firewall_type),
    flag("firewalling", "use-PASV-mode", 0, &Settings::use_pasv_mode),
    text("firewalling", "firewall-host", "", 63, &Settings::firewall_host),
    text("firewalling", "firewall-login", "", 31, &Settings::firewall_login),
    text("firewalling", "firewall-password", "", 31, &Settings::firewall_password),
    number("firewalling", "firewall-port", 21, &Settings::firewall_port),
};

// The file is joined to user_dir at read time, so user_dir must be set before read_settings. For
// example, "tarn.fls" becomes user_dir joined with tarn.fls.
std::string text_default(const SettingKey& k) {
  if (!k.text_in_user_dir) return k.text;
  std::string path = user_dir;
  path_join(path, k.text);
  return path;
}

void read_setting(const IniText& ini, const SettingKey& k) {
  // A skipped key leaves its member as it was. log-transfers-name is therefore not read while
  // log-transfers is off.
  if (k.only_if && !(settings.*k.only_if)) return;
  switch (k.kind) {
    case Kind::colour: {
      Attribute attribute;
      if (ini_get_hex_byte(ini, k.section, k.key, 1, attribute)) settings.colours.*k.colour = attribute;
      else settings.colours.*k.colour = static_cast<Attribute>(k.number);
      break;
    }
    case Kind::flag: {
      // The value starts at the default, and whatever ini_get_bool leaves in it is stored.
      int value = k.number;
      ini_get_bool(ini, k.section, k.key, 1, value);
      settings.*k.value = value;
      break;
    }
    case Kind::number: {
      int value;
      if (!ini_get_int(ini, k.section, k.key, 1, value)) value = k.number;
      settings.*k.value = value;
      break;
    }
    case Kind::text: {
      std::string value;
      if (!ini_get_string(ini, k.section, k.key, 1, value)) value = text_default(k);
      // The cut is in bytes: with max_length 4, a use-TLS value of "always" becomes "alwa".
      if (value.size() > k.max_length) value.resize(k.max_length);
      settings.*k.string = std::move(value);
      break;
    }
  }
}

// Returns 0 when the whole file was copied and 1 otherwise. O_EXCL means an existing target is
// never overwritten, even one created after the caller's stat, and 0600 keeps the copy private to
// the owner.
int copy_new_file(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return 1;
  }
  int failed = 0;
  char buffer[4096];
  while (!failed) {
    ssize_t n = read(in, buffer, sizeof buffer);
    // An interrupted read is retried. A read of 0 is end of file and ends the copy as a success.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    // Partial writes continue from where they stopped. A write of 0 counts as a failure so that
    // the loop cannot spin forever.
    for (ssize_t done = 0; done < n && !failed;) {
      ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) failed = 1;
      else done += w;
    }
  }
  // Write errors can first show up at close, so a failed close also fails the copy.
  if (close(out) != 0) failed = 1;
  close(in);
  // A half-written copy would hide the template at the next start.
  if (failed) unlink(to.c_str());
  return failed;
}

// On the first start the user gets a copy of the shipped settings to edit.
void install_default_settings() {
  struct stat st;
  // Only a file that is surely absent (ENOENT) is created; any other stat error leaves things as
  // they are. A failed copy is silent, and read_settings then reports the file as unreadable.
  if (stat(settings_path.c_str(), &st) == 0 || errno != ENOENT) return;
  std::string source = system_dir;
  path_join(source, "tarn.ini");
  // When user_dir and system_dir give the same path, there is nothing to copy.
  if (source == settings_path) return;
  if (copy_new_file(source, settings_path) == 0)
    std::fprintf(stderr, "Default settings copied from %s to %s\n", source.c_str(),
                 settings_path.c_str());
}

void wait_for_enter() {
  // Without a terminal nobody can answer; a closed input just continues.
  if (settings_may_wait && isatty(STDIN_FILENO)) std::getchar();
}

// Returns SETTINGS_NO_EMAIL when identity fails or gives an empty login or host. Otherwise it
// stores login@host, cut to the 63 characters allowed for anonymous-password.
int derive_anonymous_password(IdentityLookup identity) {
  std::fprintf(stderr, "\nWarning: e-mail is not specified in the %s file.\n", settings_path.c_str());
  std::string login, host;
  if (!identity(login, host) || login.empty() || host.empty()) {
    std::fprintf(stderr,
                 "Failed to find your host or login name;\nplease edit %s and put valid e-mail "
                 "address there.\nIt will be used for anonymous FTP logins.",
                 settings_path.c_str());
    return SETTINGS_NO_EMAIL;
  }
  std::string password = login + "@" + host;
  if (password.size() > 63) password.resize(63);
  settings.anonymous_password = password;
  std::fprintf(stderr, "Using %s as a password for anonymous logins.\nPress ENTER to continue...\n\n",
               password.c_str());
  wait_for_enter();
  return SETTINGS_OK;
}

}  // namespace

// Uses the same defaults as the colour rows of setting_keys, without reading any file.
void set_default_colours() {
  for (const SettingKey& k : setting_keys)
    if (k.kind == Kind::colour) settings.colours.*k.colour = static_cast<Attribute>(k.number);
}

// A name counts only when it is non-null and non-empty.
static bool known(const char* text) { return text && text[0]; }

// Prefers the resolver's official host name and the login name, and falls back to the plain host
// name and the account name. For example, host "alpha" with no official name and no login but
// account "bo" gives host "alpha" and login "bo". Returns 0 when either part is still unknown.
int choose_identity(const char* host_name, const char* official_name, const char* login_name,
                    const char* account_name, std::string& login, std::string& host) {
  const char* h = known(official_name) ? official_name : host_name;
  const char* l = known(login_name) ? login_name : account_name;
  if (!known(h) || !known(l)) return 0;
  host = h;
  login = l;
  return 1;
}

// A host the resolver does not know, or a login without a terminal, still
// gives an address: the machine's own name, the account's name.
int system_identity(std::string& login, std::string& host) {
  // The buffer starts zeroed and one byte is held back, so the name stays terminated even when
  // gethostname truncates it.
  char name[1024] = {};
  if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  const hostent* entry = name[0] ? gethostbyname(name) : nullptr;
  const char* login_name = getlogin();
  // The password database is consulted only when getlogin gave nothing.
  const passwd* account = known(login_name) ? nullptr : getpwuid(getuid());
  return choose_identity(name, entry ? entry->h_name : nullptr, login_name,
                         account ? account->pw_name : nullptr, login, host);
}

namespace {
// A sort setting: a sort mode 0 (listing order) to 4 (time), negative for
// the reverse order. A view: 1 raw lines, 2 columns.
constexpr int SORT_SETTING_MAX = 4;
constexpr int PORT_MAX = 65535;
constexpr int KEEPALIVE_MAX = 86400;  // a day; no server keeps an idle login longer
// Each row gives name, member, lowest, highest and fallback. For example, default-dir-mode 3 lies
// outside 1..2 and is reset to 2.
const SettingRange setting_ranges[] = {
    {"default-sort", &Settings::default_sort, -SORT_SETTING_MAX, SORT_SETTING_MAX, 1},
    {"default-local-sort", &Settings::default_local_sort, -SORT_SETTING_MAX, SORT_SETTING_MAX, 1},
    {"default-dir-mode", &Settings::default_dir_mode, 1, 2, 2},
    {"default-port", &Settings::default_port, 1, PORT_MAX, 21},
    {"firewall-port", &Settings::firewall_port, 1, PORT_MAX, 21},
    {"keepalive", &Settings::keepalive, 0, KEEPALIVE_MAX, 0},
};
}  // namespace

namespace {
// A per-thread snapshot of the settings; while it is null the thread reads the global settings.
thread_local std::shared_ptr<const Settings> thread_copy;
}  // namespace

const Settings& thread_settings() { return thread_copy != nullptr ? *thread_copy : settings; }

// Passing null returns the calling thread to the global settings.
void use_settings_copy(std::shared_ptr<const Settings> copy) { thread_copy = std::move(copy); }

int network_timeout_seconds() { return wait_limit_seconds(thread_settings().network_timeout); }

// Reads the global settings, not the thread copy, and clamps them: a setting of 0 gives 1 session.
int parallel_sessions() { return std::clamp(settings.parallel_transfers, 1, PARALLEL_SESSIONS_MAX); }

// Returns how many values were replaced. report runs before the overwrite, so it still sees the
// bad value: keepalive 90000 is reported and then becomes 0.
int fix_setting_ranges(RangeReport report) {
  int fixed = 0;
  for (const SettingRange& r : setting_ranges) {
    int& value = settings.*r.value;
    if (value >= r.lowest && value <= r.highest) continue;
    report(r, value);
    value = r.fallback;
    ++fixed;
  }
  return fixed;
}

namespace {
KeySectionReader key_section_reader = nullptr;
}  // namespace

void set_key_section_reader(KeySectionReader reader) { key_section_reader = reader; }

// The order matters: the path must exist before the template copy, the copy before the readability
// check, and the rows are read top to bottom because of only_if. Each failure prints one line on
// stderr and returns a distinct code.
int read_settings(IdentityLookup identity) {
  settings_path = user_dir;
  path_join(settings_path, "tarn.ini");
  std::fprintf(stderr, "loading %s......\n", settings_path.c_str());
  install_default_settings();
  if (access(settings_path.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "%s\n", msg(M_INI_UNREADABLE));
    return SETTINGS_UNREADABLE;
  }
  IniText ini;
  if (ini_load(settings_path.c_str(), ini) != INI_LOADED) {
    std::fputs(msg(M_FATAL_LOADING_TARN_INI), stderr);
    return SETTINGS_LOAD_FAILED;
  }

  for (const SettingKey& k : setting_keys) read_setting(ini, k);
  // With both flags on, the listing options become " -lLa".
  settings.list_options = " -l";
  if (settings.dereference_links) settings.list_options += 'L';
  if (settings.show_dotted) settings.list_options += 'a';
  settings.use_list_options = 1;
  settings.descriptions_on = settings.auto_fetch_descriptions;

  if (key_section_reader != nullptr) key_section_reader(ini);
  // Drops the loaded text once every reader has taken its values.
  ini = IniText{};

  // The default for anonymous-password is empty, so the derivation runs whenever the file does not
  // set a password.
  if (settings.anonymous_password.empty()) return derive_anonymous_password(identity);
  return SETTINGS_OK;
}

void load_settings() {
  // Every result other than SETTINGS_OK ends the process, including a missing e-mail address.
  if (read_settings(system_identity) != SETTINGS_OK) std::exit(1);
}
