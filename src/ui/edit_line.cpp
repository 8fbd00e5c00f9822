/*
 * Edits one line of text in a std::string, held to a byte limit, stepping over whole UTF-8
 * characters. It scrolls horizontally and supports insert and overwrite. The first key of an edit
 * replaces or clears the text, and Up and Down browse a history kept per kind of field. edit_field
 * runs the key loop inside a ScreenLayer. Its draw callback reads the caller's FieldPlace again on
 * each call, so the field follows its owner. entry_field and form_box save the screen, draw their
 * box, call edit_field and restore the screen. The char-buffer overloads wrap the string versions
 * through edit_buffer. The histories are global, and browsing state is reset before and after each
 * edit.
 */
#include "ui/edit_line.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "term/key_codes.h"
#include "term/keys.h"
#include "term/layers.h"
#include "term/text_width.h"
#include "ui/draw.h"
#include "ui/help.h"

// One history per HistoryKind, picked by edit_history_of.
EditHistory edit_histories[HISTORY_KINDS];

namespace {
// A raw command that carries a password, whatever its case or leading blanks.
bool is_pass_command(const std::string& text) {
  // Only spaces are skipped, not tabs. Any text starting with those four letters matches, so
  // "PASSWORD" and "  Pass x" are both refused.
  const std::size_t start = text.find_first_not_of(' ');
  return start != std::string::npos && text.size() - start >= 4 &&
         strncasecmp(text.c_str() + start, "PASS", 4) == 0;
}
}  // namespace

EditHistory& edit_history_of(int flags) {
  // The mask leaves 3 bits, giving values 0..7; kinds 5..7 fall back to HISTORY_OTHER.
  const int kind = (flags & EF_HISTORY_MASK) >> EF_HISTORY_SHIFT;
  return edit_histories[kind < HISTORY_KINDS ? kind : HISTORY_OTHER];
}

void record_edit_history(const std::string& text, int flags) {
  if (text.empty() || (flags & EF_PASSWORD)) return;
  // The PASS check applies only to command fields; elsewhere such text is recorded.
  if ((flags & EF_HISTORY_MASK) == EF_COMMAND && is_pass_command(text)) return;
  std::vector<std::string>& texts = edit_history_of(flags).texts;
  // Any older copy is removed before the text goes to the front, so each text appears once, newest
  // first. The resize then drops the oldest past EDIT_HISTORY_MAX.
  std::erase(texts, text);
  texts.insert(texts.begin(), text);
  if (texts.size() > EDIT_HISTORY_MAX) texts.resize(EDIT_HISTORY_MAX);
}

namespace {
constexpr KeyCode SHIFT_TAB_KEY = 271;
// Many terminals send DEL for the Backspace key; it must not land in the text.
constexpr KeyCode DEL_BYTE_KEY = 127;

// Positions are byte offsets on character boundaries; widths are columns.
class LineEditor {
 public:
  // limit_ keeps one byte of size free for a caller's NUL; edit_field rejects size < 1, so it is
  // never negative. The cursor starts at the end only if the whole text fits the width. Otherwise
  // it starts at 0: 20 letters in a 10-column field put it at 0.
  LineEditor(std::string& text, int size, int width, int flags)
      : text_(text),
        history_(edit_history_of(flags)),
        limit_(static_cast<size_t>(size - 1)),
        width_(width),
        flags_(flags) {
    if (text_.size() > limit_) text_.resize(limit_);
    pos_ = columns(0, len()) <= width_ ? len() : 0;
  }

  // A field that became narrower or wider keeps the cursor inside it.
  void set_width(int width) {
    // Advancing offset_ one character at a time scrolls until the cursor column fits the new
    // width.
    width_ = std::max(width, 1);
    while (columns(offset_, pos_) > width_) offset_ = next(offset_);
  }

  void draw(int row, int col) const {
    // bytes is how much of the text from offset_ fits in width_ columns. Passwords draw one star
    // per character instead, capped at the width. The cursor column is then counted in characters
    // (stars) rather than in display columns, where a wide character takes 2.
    const int bytes = fit_bytes(text_.data() + offset_, len() - offset_, width_);
    int shown = columns(offset_, offset_ + bytes);
    if (flags_ & EF_PASSWORD) {
      shown = std::min(chars(offset_, len()), width_);  // a star for each character
      put_char_repeat("*", shown, row, col);
    } else if (bytes > 0) {
      put_text(text_.data() + offset_, bytes, row, col);
    }
    if (shown < width_) put_char_repeat(msg(M_PLACEHOLDER), width_ - shown, row, col + shown);
    set_cursor(row, col + ((flags_ & EF_PASSWORD) ? chars(offset_, pos_) : columns(offset_, pos_)));
  }

  // Returns an edit result, or 0 to go on editing.
  int handle(KeyCode key) {
    int result = dispatch(key);
    // Cleared after every key, even a key that does nothing, so only the very first key can
    // replace or clear the text.
    first_key_ = false;
    return result;
  }

 private:
  int len() const { return static_cast<int>(text_.size()); }
  // The character after the one at at, combining characters included.
  int next(int at) const { return at < len() ? at + skip_chars(text_.data() + at, len() - at, 1) : len(); }
  // The character before at.
  int prev(int at) const {
    // Walks forward from 0 so that characters are grouped exactly as next groups them; at 0 it
    // returns 0.
    int start = 0;
    for (int i = 0; i < at; i = next(i)) start = i;
    return start;
  }
  int columns(int from, int to) const { return text_columns(text_.data() + from, to - from); }
  int chars(int from, int to) const {
    int count = 0;
    for (int i = from; i < to; i = next(i)) ++count;
    return count;
  }

  void home() { pos_ = offset_ = 0; }
  // The tail of the text is made to fit in width_ - 5 columns, leaving room after the cursor. For
  // 20 letters in width 10, offset_ becomes 15 and "pqrst" is shown.
  void end() {
    pos_ = len();
    offset_ = 0;
    while (offset_ < len() && columns(offset_, len()) > width_ - 5) offset_ = next(offset_);
  }
  // When the cursor passes the right edge, the view jumps up to ten characters at once rather than
  // one at a time.
  void follow_right() {
    if (columns(offset_, pos_) <= width_) return;
    for (int i = 0; i < 10 && offset_ < pos_; ++i) offset_ = next(offset_);
  }
  void clear_text() {
    text_.clear();
    home();
  }
  void erase(int from, int to) { text_.erase(static_cast<size_t>(from), static_cast<size_t>(to - from)); }

  int dispatch(KeyCode key) {
    switch (key) {
      case KC_HOME: home(); break;
      case KC_END: end(); break;
      case KC_LEFT:
        // At 0 the cursor stays. offset_ is pulled back so the cursor is never left of the visible
        // part.
        if (pos_ > 0) pos_ = prev(pos_);
        if (pos_ < offset_) offset_ = pos_;
        break;
      case KC_RIGHT:
        pos_ = next(pos_);
        follow_right();
        break;
      case KC_BACKSPACE:
      case DEL_BYTE_KEY: backspace(); break;
      case KC_DELETE:
        // Like Backspace, the first Delete empties the field; later ones remove the character
        // under the cursor.
        if (first_key_)
          clear_text();
        else if (pos_ < len())
          erase(pos_, next(pos_));
        break;
      case KC_INSERT: insert_mode_ = !insert_mode_; break;
      case KC_UP: history_up(); break;
      case KC_DOWN: history_down(); break;
      case KC_F1: show_help(M_HLP_LINEIN); break;
      case KC_ENTER:
        // Text is recorded only on Enter; ESC returns with the edits kept but unrecorded.
        record_edit_history(text_, flags_);
        return EDIT_ACCEPTED;
      case KC_ESC: return EDIT_CANCELLED;
      // Without EF_TAB_ENDS, Tab returns 0 without calling type, so no tab character ever enters
      // the text.
      case KC_TAB: return (flags_ & EF_TAB_ENDS) ? EDIT_NEXT : 0;
      case SHIFT_TAB_KEY: return (flags_ & EF_TAB_ENDS) ? EDIT_PREVIOUS : 0;
      default: type(key); break;
    }
    return 0;
  }

  void backspace() {
    if (first_key_) {
      clear_text();
    } else if (pos_ > 0) {
      const int start = prev(pos_);
      erase(start, pos_);
      pos_ = start;
      if (pos_ < offset_) offset_ = pos_;
    }
  }

  // A typed byte. The bytes of a UTF-8 character come one key at a time:
  // the first makes room for the whole character, the others follow it in.
  void type(KeyCode key) {
    // Only a character replaces the text: a key of no use here (F2, say)
    // leaves it alone.
    if (key < 32 || key > 255) return;
    // This comes after the range check, so function keys and arrows do not empty the field.
    if (first_key_) clear_text();
    // At the limit, typing is ignored: "abc" in a 4-byte buffer with the cursor at the end stays
    // "abc".
    if (static_cast<size_t>(pos_) >= limit_) return;
    const auto byte = static_cast<unsigned char>(key);
    // Continuation bytes, 10xxxxxx in a UTF-8 locale, are inserted after the lead byte without
    // erasing or making room again. The lead byte has already reserved space for the whole
    // sequence.
    const bool follows = utf8_text() && (byte & 0xC0) == 0x80;
    if (!follows) {
      // In overwrite mode, the character under the cursor goes before the new one is inserted.
      if (!insert_mode_ && pos_ < len()) erase(pos_, next(pos_));
      const size_t need = static_cast<size_t>(sequence_length(byte));
      while (!text_.empty() && text_.size() + need > limit_) erase(prev(len()), len());
      pos_ = std::min(pos_, len());
    }
    text_.insert(static_cast<size_t>(pos_), 1, static_cast<char>(byte));
    ++pos_;
    follow_right();
  }

  void show(const std::string& shown) {
    // A history text is cut to limit_ bytes: "abcdefgh" in a 5-byte buffer becomes "abcd".
    text_ = shown.substr(0, limit_);
    pos_ = len();
    // A long history text would otherwise leave the cursor outside the field.
    if (pos_ < offset_ || columns(offset_, pos_) > width_) end();
  }

  void history_up() {
    EditHistory& h = history_;
    int count = static_cast<int>(h.texts.size());
    // The first Up saves the text being edited in browse_slot and shows the newest entry (browsing
    // 1). At the oldest entry, further Ups do nothing.
    if (h.browsing == 0) {
      if (count == 0) return;
      h.browse_slot = text_;
      h.browsing = 1;
    } else if (h.browsing < count) {
      ++h.browsing;
    } else {
      return;
    }
    show(h.texts[static_cast<size_t>(h.browsing - 1)]);
  }

  void history_down() {
    EditHistory& h = history_;
    // Going down from entry 1 brings back the saved text and empties the slot.
    if (h.browsing == 0) return;
    --h.browsing;
    if (h.browsing > 0) {
      show(h.texts[static_cast<size_t>(h.browsing - 1)]);
    } else {
      show(h.browse_slot);
      h.browse_slot.clear();
    }
  }

  // This refers to the caller's string, so every edit, including one ended by ESC, lands there
  // directly.
  std::string& text_;
  EditHistory& history_;
  size_t limit_;
  int width_;
  int flags_;
  int pos_ = 0;
  int offset_ = 0;
  bool insert_mode_ = true;
  bool first_key_ = true;
};

void end_browsing(EditHistory& history) {
  history.browsing = 0;
  history.browse_slot.clear();
}

// Runs fn on a string copy of a NUL-terminated buffer of size bytes and
// copies the edited text back.
template <typename Fn>
int edit_buffer(char* buffer, int size, Fn fn) {
  // The last byte is forced to NUL so the copy into text stops inside the buffer. The editor keeps
  // text within size - 1 bytes, so the copy back with its NUL fits.
  if (!buffer || size < 1) return EDIT_CANCELLED;
  buffer[size - 1] = '\0';
  std::string text = buffer;
  int result = fn(text);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return result;
}
}  // namespace

int edit_field(std::string& text, int size, const FieldPlace& place, Attribute attr, int flags) {
  if (size < 1) return EDIT_CANCELLED;
  LineEditor editor(text, size, std::max(place.width, 1), flags);
  // The owner of the field moves place when the screen changes size.
  auto draw = [&] {
    editor.set_width(place.width);
    put_attr_repeat(attr, std::max(place.width, 1), place.row, place.col);
    editor.draw(place.row, place.col);
  };
  draw();
  // Clears any browsing state left over, so the first Up always starts from the newest text.
  end_browsing(edit_history_of(flags));
  int saved_row = 0, saved_col = 0;
  // The caller's cursor position is restored once editing ends.
  get_cursor(&saved_row, &saved_col);
  show_cursor(1);
  int result = 0;
  {
    // The block ends the layer before the cursor and the browsing state are put back.
    ScreenLayer layer(draw);
    while (result == 0) {
      editor.draw(place.row, place.col);
      screen_update();
      KeyCode key = get_key();
      if (key == 0) continue;  // an unknown sequence is no key at all
      // Only a nonzero result (accepted, cancelled, next, previous) ends the loop.
      result = editor.handle(key);
    }
  }
  end_browsing(edit_history_of(flags));
  show_cursor(0);
  set_cursor(saved_row, saved_col);
  return result;
}

int edit_line(std::string& text, int size, int width, Attribute attr, int row, int col,
              int flags) {
  const FieldPlace place{row, col, std::max(width, 1)};
  return edit_field(text, size, place, attr, flags);
}

int edit_line(char* buffer, int size, int width, Attribute attr, int row, int col, int flags) {
  return edit_buffer(buffer, size, [&](std::string& text) {
    return edit_line(text, size, width, attr, row, col, flags);
  });
}

// The box spans rows rows-6..rows-4 from column 4 to cols-4. The prompt sits on its top frame
// line, and the field takes the middle row from column 6, cols - 11 wide.
int entry_field(const char* prompt, std::string& text, int size, int flags) {
  FieldPlace place{};
  auto draw = [&] {
    const int rows = screen_rows, cols = screen_cols;
    fill_box(rows - 6, 4, rows - 4, cols - 4, settings.colours.dialog_box_text);
    draw_frame(rows - 6, 4, rows - 4, cols - 4);
    put_string(prompt, rows - 6, 6);
    // Set inside draw so a redraw after a resize also moves the field; edit_field reads place by
    // reference.
    place = FieldPlace{rows - 5, 6, cols - 11};
  };
  // Saved before the box is drawn and restored only after the layer has ended.
  SavedRect* saved = save_whole_screen();
  draw();
  int result = 0;
  {
    ScreenLayer layer(draw);
    result = edit_field(text, size, place, settings.colours.dialog_box_entryfield, flags);
  }
  restore_whole_screen(saved);
  return result;
}

int entry_field(const char* prompt, char* buffer, int size, int flags) {
  return edit_buffer(buffer, size,
                     [&](std::string& text) { return entry_field(prompt, text, size, flags); });
}

int form_field_size() {
  return screen_cols - 11;
}

// Each field takes three rows: a divider (the top frame for the first field), the prompt, and the
// field. For 2 fields on 25 rows, bottom is 21 and top is 15, with fields on rows 17 and 20.
int form_box(int count, const char* const* prompts, std::string* texts, const int* sizes) {
  int size = form_field_size();
  if (count < 1 || size < 1) return EDIT_CANCELLED;
  auto field_size = [&](int i) { return sizes ? sizes[i] : size; };
  Attribute field = settings.colours.dialog_box_entryfield;
  std::vector<FieldPlace> places(static_cast<size_t>(count));
  // Laid out for the screen as it is, also after a resize.
  // The width of the bookmark window it opens over, one blank inside either side.
  auto draw = [&] {
    const int bottom = screen_rows - 4, top = bottom - 3 * count, right = screen_cols - 5;
    const int width = screen_cols - 12;
    fill_box(top, 4, bottom, right, settings.colours.dialog_box_text);
    draw_frame(top, 4, bottom, right);
    for (int i = 0; i < count; ++i) {
      int r = top + 3 * i;
      if (i > 0) draw_separator(r, 4, right);
      put_string(prompts[i], r + 1, 6);
      put_attr_repeat(field, width, r + 2, 6);
      // Every field is drawn from its first byte here; only the field being edited is scrolled by
      // edit_field.
      int shown = fit_bytes(texts[i].data(), static_cast<int>(texts[i].size()), width);
      if (shown > 0) put_text(texts[i].data(), shown, r + 2, 6);
      places[static_cast<size_t>(i)] = FieldPlace{r + 2, 6, width};
    }
    put_string(msg(M_USETAB), bottom, 6);
  };
  SavedRect* saved = save_whole_screen();
  draw();
  screen_update();
  int f = 0, result;
  {
    ScreenLayer layer(draw);
    for (;;) {
      // Each visit makes a new LineEditor, so the first key after returning to a field replaces
      // its text again. Tab and Shift-Tab wrap: with 2 fields, Shift-Tab from 0 gives (0 + 2 - 1)
      // % 2 = 1. Any other result ends the form.
      result = edit_field(texts[f], field_size(f), places[static_cast<size_t>(f)], field, EF_TAB_ENDS);
      if (result == EDIT_NEXT)
        f = (f + 1) % count;
      else if (result == EDIT_PREVIOUS)
        f = (f + count - 1) % count;
      else
        break;
    }
  }
  restore_whole_screen(saved);
  return result;
}

int form_box(int count, const char* const* prompts, char** buffers) {
  int size = form_field_size();
  if (count < 1 || size < 1) return EDIT_CANCELLED;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    // Each buffer is assumed to hold size bytes, so its last byte is forced to NUL. The copy back
    // fits because form_box without sizes limits every field to size - 1 bytes.
    buffers[i][size - 1] = '\0';
    texts.emplace_back(buffers[i]);
  }
  int result = form_box(count, prompts, texts.data());
  for (int i = 0; i < count; ++i)
    std::memcpy(buffers[i], texts[static_cast<size_t>(i)].c_str(), texts[i].size() + 1);
  return result;
}
