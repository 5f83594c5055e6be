/*
 * Keeps registry keys and values in one text file, named by FW_REGISTRY or placed in the settings
 * folder. Key lines are "[ROOT\path]"; value lines are a quoted name, '=', then dword: or sz:
 * data. Every change reloads the file, applies itself to the fresh TStore and writes the whole
 * text back through a temporary file and a rename, so changes other processes made since the last
 * read are kept. Lines that cannot be parsed survive rewrites as they stand. TRegistry resolves
 * key paths against its root and open key and reads from the store loaded at OpenKey; TRegIniFile
 * maps sections and identifiers onto keys under one name.
 */
#include "Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>

#include "Files.h"
#include "Scope.h"
#include "Text.h"

namespace fw {

// ---------------------------------------------------------------- the store

// A line that could not be read is kept as it stands (Damaged, in Str), so
// that a rewrite gives it back; nothing reads it as a value.
struct TRegValue {
  std::string Name;
  // Parsing yields only rdInteger and rdString. Any other type is written as sz and reads back as
  // rdString.
  TRegDataType Type = rdString;
  std::string Str;
  // Held within 32-bit range: ReadDword checks parsed values, and written ones come from an int.
  std::int64_t Int = 0;
  bool Damaged = false;
};

// A damaged key (a key line that could not be read, or the lines before the
// first key) keeps its line in Path, "" for none; no path finds it.
struct TRegKey {
  std::string Path;  // ROOT\part\part, as first written
  std::vector<TRegValue> Values;
  bool Damaged = false;

  // Matches names ignoring case and skips damaged lines, so raw text never matches a name.
  TRegValue* Find(const std::string& name) {
    for (auto& v : Values)
      if (!v.Damaged && AnsiSameText(v.Name, name)) return &v;
    return nullptr;
  }
};

namespace {

// Key paths compare ignoring case, so "HKEY_CURRENT_USER\a" and "hkey_current_user\A" are the same
// key.
bool SamePath(const std::string& a, const std::string& b) { return AnsiSameText(a, b); }

// a lies below b (or is b).
bool IsBelow(const std::string& a, const std::string& b) {
  // For b "R\Software", the path "R\Software\X" is below and "R\SoftwareX" is not, because the
  // character after the prefix must be a backslash.
  if (a.size() < b.size()) return false;
  if (!SamePath(a.substr(0, b.size()), b)) return false;
  return a.size() == b.size() || a[b.size()] == '\\';
}

// Escapes backslash, quote, newline, CR and tab by name, and any other byte below 0x20 as \x with
// two hex digits, so every value fits on one line. A tab becomes \t and byte 1 becomes \x01; bytes
// 0x80 and up are kept as they are.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Gives the value of a hex digit in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at s[i] == '"'; i ends after the closing
// quote. Nullopt, with the reason in why, for a text Quote cannot have written.
std::optional<std::string> Unquote(const std::string& s, std::size_t& i, std::string& why) {
  if (i >= s.size() || s[i] != '"') {
    why = "expected a quoted text";
    return std::nullopt;
  }
  std::string out;
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character ends the loop and is reported as an unclosed quote.
    if (++i >= s.size()) break;
    switch (s[i]) {
      case '\\':
      case '"': out += s[i]; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x':
        // \x needs two hex digits after it; anything shorter falls through to the error.
        if (i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
          out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
          i += 2;
          break;
        }
        [[fallthrough]];
      default:
        why = "an escape other than \\\\, \\\", \\n, \\r, \\t or \\x and two hexadecimal digits";
        return std::nullopt;
    }
  }
  why = "a quote is not closed";
  return std::nullopt;
}

// A dword's decimal text: an optional '-' and digits, within 32 bits.
std::optional<std::int64_t> ReadDword(const std::string& s, std::string& why) {
  // digits marks where digits start, so a lone "-" or "" is not a number.
  std::size_t i = s.empty() || s[0] != '-' ? 0 : 1;
  const std::size_t digits = i;
  std::int64_t n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    // Stops accumulating once past 2^32 so n cannot overflow. The next loop skips the remaining
    // digits, and the value is still rejected as out of range.
    if (n > std::int64_t{1} << 32) break;
  }
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits) {
    why = "not a number";
    return std::nullopt;
  }
  if (i < s.size()) {
    why = "text after the number";
    return std::nullopt;
  }
  if (digits) n = -n;
  // "-2147483648" is accepted as INT32_MIN, while "2147483648" is out of range.
  if (n < INT32_MIN || n > INT32_MAX) {
    why = "a number out of range";
    return std::nullopt;
  }
  return n;
}

// Damage is reported once in a process: the file is read again at every
// change, its lines moving as values come and go.
void ReportDamage(const std::string& file, std::size_t line, const std::string& text, const std::string& why) {
  // Keyed on file and line text rather than line number, so the same damaged line is reported once
  // even as its position shifts.
  static std::set<std::string> reported;
  if (!reported.insert(file + '\n' + text).second) return;
  std::fprintf(stderr, "%s, line %zu: %s; the line is kept as it stands\n", file.c_str(), line, why.c_str());
}

}  // namespace

struct TRegistry::TStore {
  // Keys in file order, damaged ones included, so Text writes everything back in place.
  std::vector<TRegKey> Keys;

  // Parse merges repeated key lines through Ensure, so at most one undamaged key has a given path.
  TRegKey* Find(const std::string& path) {
    for (auto& k : Keys)
      if (!k.Damaged && SamePath(k.Path, path)) return &k;
    return nullptr;
  }
  bool Exists(const std::string& path) const {
    // Any key at or below path makes it exist, so "HKEY_CURRENT_USER\A" exists when only
    // "HKEY_CURRENT_USER\A\B" was written.
    if (path.find('\\') == std::string::npos) return true;  // a root
    for (const auto& k : Keys)
      if (!k.Damaged && IsBelow(k.Path, path)) return true;
    return false;
  }
  TRegKey& Ensure(const std::string& path) {
    if (TRegKey* k = Find(path)) return *k;
    // A new key is appended, so it is written after all keys read from the file.
    Keys.push_back(TRegKey{path, {}});
    return Keys.back();
  }
  void EraseTree(const std::string& path) {
    // Removes the key and every key below it; damaged entries stay in the file.
    std::erase_if(Keys, [&](const TRegKey& k) { return !k.Damaged && IsBelow(k.Path, path); });
  }
  std::vector<std::string> Children(const std::string& path) const {
    std::vector<std::string> names;
    for (const auto& k : Keys) {
      // The size check excludes the key itself. For path "R\A" and key "R\A\B\C", the child name
      // is "B"; names differing only in case are listed once, in the spelling seen first.
      if (k.Damaged || k.Path.size() <= path.size() || !IsBelow(k.Path, path)) continue;
      std::string rest = k.Path.substr(path.size() + 1);
      std::string name = rest.substr(0, rest.find('\\'));
      bool seen = false;
      for (const auto& n : names) seen = seen || AnsiSameText(n, name);
      if (!seen) names.push_back(name);
    }
    return names;
  }

  std::string Text() const {
    // Parse drops every '#' line, so this header is the only comment a rewrite keeps.
    std::string out = "# velloria registry\n";
    for (const auto& k : Keys) {
      if (!k.Damaged) out += "[" + k.Path + "]\n";
      else if (!k.Path.empty()) out += k.Path + "\n";
      for (const auto& v : k.Values) {
        if (v.Damaged) {
          out += v.Str + "\n";
          continue;
        }
        out += Quote(v.Name) + "=";
        if (v.Type == rdInteger)
          out += "dword:" + std::to_string(v.Int) + "\n";
        else
          out += "sz:" + Quote(v.Str) + "\n";
      }
    }
    return out;
  }

  // file: the file's name, for the report of a line that cannot be read.
  void Parse(const std::string& text, const std::string& file) {
    std::istringstream in(text);
    std::string line;
    TRegKey* key = nullptr;
    std::size_t lineNo = 0;
    auto keep = [&](TRegKey& into, const std::string& why) {
      ReportDamage(file, lineNo, line, why);
      TRegValue raw;
      raw.Damaged = true;
      raw.Str = line;
      into.Values.push_back(std::move(raw));
    };
    while (std::getline(in, line)) {
      ++lineNo;
      // Drops a trailing CR so files with CRLF line ends read the same.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        std::size_t close = line.rfind(']');
        // A key line counts only when ']' is its last character.
        if (close != std::string::npos && close + 1 == line.size()) {
          // A repeated key line reopens the existing key, so the values under both lines merge.
          key = &Ensure(line.substr(1, close - 1));
          continue;
        }
        // the values under it belong to no key that can be named: kept with it
        ReportDamage(file, lineNo, line, "a key line without its ']': the values under it are not read");
        // The damaged key becomes the target for the lines below it, so they are kept raw instead
        // of joining the previous key.
        Keys.push_back(TRegKey{line, {}, true});
        key = &Keys.back();
        continue;
      }
      if (!key) {
        // before the first key: kept together, ahead of the keys
        if (Keys.empty()) Keys.push_back(TRegKey{"", {}, true});
        keep(Keys.front(), "a value before the first key");
        continue;
      }
      if (key->Damaged) {
        // Lines under a damaged key are kept without their own report; only the key line is
        // reported.
        TRegValue raw;
        raw.Damaged = true;
        raw.Str = line;
        key->Values.push_back(std::move(raw));
        continue;
      }
      std::string why;
      std::size_t i = 0;
      auto name = Unquote(line, i, why);
      if (!name) {
        keep(*key, why);
        continue;
      }
      if (i >= line.size() || line[i] != '=') {
        keep(*key, "expected '=' after the name");
        continue;
      }
      std::string rest = line.substr(i + 1);
      TRegValue v;
      v.Name = *name;
      if (rest.rfind("dword:", 0) == 0) {
        auto n = ReadDword(rest.substr(6), why);
        if (!n) {
          keep(*key, why);
          continue;
        }
        v.Type = rdInteger;
        v.Int = *n;
      } else if (rest.rfind("sz:", 0) == 0) {
        std::size_t j = 3;
        auto s = Unquote(rest, j, why);
        // An sz value must end at its closing quote; anything after it makes the line damaged.
        if (s && j < rest.size()) why = "text after the closing quote";
        if (!s || j < rest.size()) {
          keep(*key, why);
          continue;
        }
        v.Str = *s;
      } else {
        keep(*key, "a value of an unknown type");
        continue;
      }
      // A name repeated in one key takes the later line's value.
      if (TRegValue* old = key->Find(v.Name))
        *old = v;
      else
        key->Values.push_back(v);
    }
  }
};

// ---------------------------------------------------------------- the file

std::string RegistryFileName() {
  // An empty FW_REGISTRY counts as unset.
  if (const char* env = std::getenv("FW_REGISTRY"); env && *env) return env;
  return SettingsDir() + "/registry";
}

namespace {

bool UsesDefaultLocation() {
  const char* env = std::getenv("FW_REGISTRY");
  return !env || !*env;
}

// The file's text; nullopt, with the reason in error, when the file is
// there but cannot be read. A file that is not there yet reads as empty.
std::optional<std::string> ReadRegistryFile(const std::string& file, std::string& error) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    // A file that does not exist yet reads as an empty registry.
    if (errno == ENOENT) return std::string();
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    // A folder at the file's path is reported as EISDIR instead of being read.
    error = std::strerror(EISDIR);
    return std::nullopt;
  }
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

void MakeDirectories(const std::string& file) {
  // Starts at 1 so the leading '/' is not tried as a folder. For "/a/b/registry" it creates /a
  // then /a/b with mode 0700, ignoring EEXIST; at the first other failure it stops, and the later
  // open reports the error.
  for (std::size_t i = 1; i < file.size(); ++i) {
    if (file[i] != '/') continue;
    std::string dir = file.substr(0, i);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

// Removes the temporary files that killed writes of file left beside it
// ("registry.tmp<pid>"): this user's, older than the file, and not locked
// by a write under way.
void RemoveLeftovers(const std::string& file) {
  struct stat target {};
  if (stat(file.c_str(), &target) != 0) return;
  const std::size_t slash = file.rfind('/');
  // The folder is "." for a bare file name and "/" for a file in the root.
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  const std::string prefix = file.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  TScopeExit closeDir([d] { closedir(d); });
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Accepts only the prefix followed by one or more digits, as in "registry.tmp4711".
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
      continue;
    const std::string temp = dir + "/" + name;
    // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps the open from waiting.
    const int fd = open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    TScopeExit closeTemp([fd] { close(fd); });
    struct stat st {};
    // Only regular files owned by this effective user are considered.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    // A temp file changed at or after the registry file's own time may belong to a write not yet
    // renamed, so it is kept.
    if (st.st_mtim.tv_sec > target.st_mtim.tv_sec ||
        (st.st_mtim.tv_sec == target.st_mtim.tv_sec && st.st_mtim.tv_nsec >= target.st_mtim.tv_nsec))
      continue;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // The lock is granted only when no write holds its lock on the file; closeTemp releases it.
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) unlink(temp.c_str());
  }
}

// Writes text to a temporary file beside file, syncs it and renames it over
// file; false, with file untouched and the reason in error, when any step fails.
bool WriteAtomically(const std::string& file, const std::string& text, std::string& error) {
  // Folders are created only for the default location, so a missing folder under FW_REGISTRY makes
  // the write fail.
  if (UsesDefaultLocation()) MakeDirectories(file);
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) {
    // Renaming over them would succeed: a folder or a read-only file is refused as writing to it would be.
    if (S_ISDIR(st.st_mode) || access(file.c_str(), W_OK) != 0) {
      error = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
      return false;
    }
  }
  // The process id keeps temp files of concurrent processes apart; O_TRUNC lets this process reuse
  // its own leftover.
  std::string tmp = file + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // locked while it is written, so that no other write takes it for a leftover
  struct flock writing {};
  writing.l_type = F_WRLCK;
  writing.l_whence = SEEK_SET;
  // The lock's result is ignored; the write goes ahead either way.
  fcntl(fd, F_OFD_SETLK, &writing);
  const char* p = text.data();
  std::size_t left = text.size();
  int failure = 0;
  while (!failure && left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes 0 bytes is reported as ENOSPC so the loop cannot spin.
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Synced before the rename so the renamed file already holds the whole text on disk.
  if (!failure && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && !failure) failure = errno;
  // rename replaces the file in one step, so readers see either the old text or the new.
  if (!failure && rename(tmp.c_str(), file.c_str()) != 0) failure = errno;
  if (!failure) {
    // Leftovers are compared against the new file's time, so temp files older than this write are
    // removed.
    RemoveLeftovers(file);
    return true;
  }
  // On failure the temp file is removed and the registry file is left as it was.
  unlink(tmp.c_str());
  error = std::strerror(failure);
  return false;
}

// A file that is there but cannot be read is an error, for reading as for
// writing: defaults read from it would be wrong, and writing over it would lose it.
std::unique_ptr<TRegistry::TStore> LoadStore() {
  auto store = std::make_unique<TRegistry::TStore>();
  const std::string file = RegistryFileName();
  std::string error;
  auto text = ReadRegistryFile(file, error);
  if (!text) throw ERegistryException("Cannot read the registry file " + file + ": " + error);
  store->Parse(*text, file);
  return store;
}

// Any root not listed, HKEY_CURRENT_USER included, maps to "HKEY_CURRENT_USER".
const char* RootName(HKEY k) {
  switch (k) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return "HKEY_CURRENT_USER";
  }
}

}  // namespace

// ---------------------------------------------------------------- TRegistry

TRegistry::TRegistry() : store_(std::make_unique<TStore>()) {}
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY v) {
  // An open relative path belongs to the old root, so it is closed.
  CloseKey();
  rootKey_ = v;
}

std::string TRegistry::Resolve(const std::string& key) const {
  // A leading backslash or no open key makes key absolute; otherwise it extends the open key's
  // path.
  std::string path = (!key.empty() && key[0] == '\\') || !open_ ? std::string() : currentPath_;
  std::size_t i = 0;
  while (i <= key.size()) {
    std::size_t j = key.find('\\', i);
    if (j == std::string::npos) j = key.size();
    std::string part = key.substr(i, j - i);
    // CR, LF and brackets would break the line format of the file, so such names are refused.
    if (part.find_first_of("\r\n[]") != std::string::npos)
      throw ERegistryException("Invalid registry key name '" + key + "'");
    // Empty parts are dropped, so "\A\\B\" resolves to "A\B".
    if (!part.empty()) path += (path.empty() ? "" : "\\") + part;
    i = j + 1;
  }
  return path;
}

namespace {
std::string FullPath(HKEY root, const std::string& path) {
  // Joins the root name and path, as in "HKEY_LOCAL_MACHINE\Software"; an empty path gives the
  // root alone.
  return std::string(RootName(root)) + (path.empty() ? "" : "\\" + path);
}
}  // namespace

void TRegistry::Modify(const char* what, const std::string& name, const std::function<void(TStore&)>& change) {
  // A fresh load keeps other processes' changes; a file that cannot be read throws before anything
  // is written.
  auto fresh = LoadStore();
  change(*fresh);
  const std::string file = RegistryFileName();
  std::string error;
  if (!WriteAtomically(file, fresh->Text(), error))
    throw ERegistryException(std::string(what) + " '" + name + "': cannot write the registry file " + file + ": " +
                             error);
  // store_ changes only after the write succeeded; a failed write leaves the previous store and
  // throws.
  store_ = std::move(fresh);
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  std::string path = Resolve(Key);
  std::string full = FullPath(rootKey_, path);
  // Reloads at every open; reads then use this snapshot until the next open or change.
  store_ = LoadStore();
  if (!store_->Exists(full)) {
    if (!CanCreate) return false;
    // A key that cannot be made is a key that does not open.
    try {
      // Modify throws when the file cannot be read or written; that becomes false here.
      Modify("Failed to create key", Key, [&](TStore& s) { s.Ensure(full); });
    } catch (const ERegistryException&) {
      return false;
    }
  }
  // The open key changes only on success; a failed open leaves the previous state.
  currentPath_ = path;
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  if (!OpenKey(Key, false)) return false;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  currentPath_.clear();
}

bool TRegistry::CreateKey(const std::string& Key) {
  std::string full = FullPath(rootKey_, Resolve(Key));
  Modify("Failed to create key", Key, [&](TStore& s) { s.Ensure(full); });
  return true;
}

bool TRegistry::DeleteKey(const std::string& Key) {
  std::string full = FullPath(rootKey_, Resolve(Key));
  // A path without a backslash is a root, which is never deleted.
  if (full.find('\\') == std::string::npos) return false;  // never a root
  auto fresh = LoadStore();
  // A missing key gives false with nothing written.
  if (!fresh->Exists(full)) return false;
  Modify("Failed to delete key", Key, [&](TStore& s) { s.EraseTree(full); });
  return true;
}

bool TRegistry::KeyExists(const std::string& Key) {
  return LoadStore()->Exists(FullPath(rootKey_, Resolve(Key)));
}

namespace {
TRegValue* FindValue(TRegistry::TStore& s, const std::string& full, const std::string& name) {
  TRegKey* k = s.Find(full);
  return k ? k->Find(name) : nullptr;
}
}  // namespace

bool TRegistry::ValueExists(const std::string& Name) const {
  // Uses the store loaded at OpenKey or the last change, without reloading.
  return open_ && FindValue(*store_, FullPath(rootKey_, currentPath_), Name);
}

TRegDataType TRegistry::GetDataType(const std::string& Name) const {
  if (!open_) return rdUnknown;
  TRegValue* v = FindValue(*store_, FullPath(rootKey_, currentPath_), Name);
  return v ? v->Type : rdUnknown;
}

bool TRegistry::DeleteValue(const std::string& Name) {
  if (!ValueExists(Name)) return false;
  // An absent value gives false even on a read-only key; an existing value there throws.
  if (readOnly_) throw ERegistryException("Failed to delete value '" + Name + "'");
  std::string full = FullPath(rootKey_, currentPath_);
  Modify("Failed to delete value", Name, [&](TStore& s) {
    if (TRegKey* k = s.Find(full))
      std::erase_if(k->Values, [&](const TRegValue& v) { return !v.Damaged && AnsiSameText(v.Name, Name); });
  });
  return true;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  if (!open_) return {};
  return store_->Children(FullPath(rootKey_, currentPath_));
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  if (!open_) return names;
  if (TRegKey* k = store_->Find(FullPath(rootKey_, currentPath_)))
    for (const auto& v : k->Values)
      if (!v.Damaged) names.push_back(v.Name);
  return names;
}

std::string TRegistry::ReadString(const std::string& Name) const {
  if (!open_) return {};
  TRegValue* v = FindValue(*store_, FullPath(rootKey_, currentPath_), Name);
  if (!v) return {};
  // An absent value reads as "", while an integer value throws.
  if (v->Type != rdString && v->Type != rdExpandString)
    throw ERegistryException("Invalid data type for '" + Name + "'");
  return v->Str;
}

int TRegistry::ReadInteger(const std::string& Name) const {
  if (!open_) return 0;
  TRegValue* v = FindValue(*store_, FullPath(rootKey_, currentPath_), Name);
  if (!v) return 0;
  if (v->Type != rdInteger) throw ERegistryException("Invalid data type for '" + Name + "'");
  // The cast keeps the value, since Int always lies within int range.
  return static_cast<int>(v->Int);
}

// Any nonzero integer is true; an absent value reads as 0 and so as false.
bool TRegistry::ReadBool(const std::string& Name) const { return ReadInteger(Name) != 0; }

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  if (!open_ || readOnly_) throw ERegistryException("Failed to set data for '" + Name + "'");
  std::string full = FullPath(rootKey_, currentPath_);
  Modify("Failed to set data for", Name, [&](TStore& s) {
    // Ensure recreates the key if another process deleted it since it was opened.
    TRegKey& k = s.Ensure(full);
    TRegValue v{Name, rdString, Value, 0};
    if (TRegValue* old = k.Find(Name))
      *old = v;
    else
      k.Values.push_back(v);
  });
}

void TRegistry::WriteInteger(const std::string& Name, int Value) {
  if (!open_ || readOnly_) throw ERegistryException("Failed to set data for '" + Name + "'");
  std::string full = FullPath(rootKey_, currentPath_);
  Modify("Failed to set data for", Name, [&](TStore& s) {
    TRegKey& k = s.Ensure(full);
    TRegValue v{Name, rdInteger, {}, Value};
    if (TRegValue* old = k.Find(Name))
      *old = v;
    else
      k.Values.push_back(v);
  });
}

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

FW_IMPLEMENT_CLASS(TRegistry)
FW_IMPLEMENT_CLASS(ERegistryException)

// ---------------------------------------------------------------- TRegIniFile

TRegIniFile::TRegIniFile(const std::string& FileName) : fileName_(FileName) { reg_.SetRootKey(HKEY_CURRENT_USER); }
TRegIniFile::~TRegIniFile() = default;

std::string TRegIniFile::SectionKey(const std::string& section) const {
  // The leading backslash makes the path absolute whatever key reg_ has open. File name "App" and
  // section "Window" give "\App\Window"; an empty section gives "\App".
  return "\\" + fileName_ + (section.empty() ? "" : "\\" + section);
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  if (!reg_.OpenKey(SectionKey(Section), false) || !reg_.ValueExists(Ident)) return Default;
  // Integer values are turned into decimal text, so both value types read through one path.
  if (reg_.GetDataType(Ident) == rdInteger) return std::to_string(reg_.ReadInteger(Ident));
  return reg_.ReadString(Ident);
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  reg_.OpenKey(SectionKey(Section), true);
  reg_.WriteString(Ident, Value);
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  // Reads as text and converts, so "12" written as text and an integer 12 both give 12. An absent
  // value arrives as "" together with Default.
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  // Integers are stored as text, on sz lines.
  WriteString(Section, Ident, std::to_string(Value));
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& Section) {
  if (!reg_.OpenKey(SectionKey(Section), false)) return {};
  return reg_.GetValueNames();
}

std::vector<std::string> TRegIniFile::ReadSections() {
  // Sections are the child keys of the file's own key.
  if (!reg_.OpenKey(SectionKey(""), false)) return {};
  return reg_.GetKeyNames();
}

void TRegIniFile::EraseSection(const std::string& Section) {
  // Closed first so that reg_ is not left open on a key this delete may remove.
  reg_.CloseKey();
  reg_.DeleteKey(SectionKey(Section));
}

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  // An absent section or value leaves the file untouched.
  if (reg_.OpenKey(SectionKey(Section), false)) reg_.DeleteValue(Ident);
}

FW_IMPLEMENT_CLASS(TRegIniFile)

std::string ReadEngineSetting(const std::string& Name) {
  // Any registry error, such as an unreadable file or a value of another type, reads as "".
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    return reg.OpenKeyReadOnly("Software\\Tarvos\\Database Engine") ? reg.ReadString(Name) : std::string();
  } catch (const ERegistryException&) {
    return {};
  }
}

}  // namespace fw
