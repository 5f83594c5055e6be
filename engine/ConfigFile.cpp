/*
 * Reads, checks and writes the engine's configuration text: a header line, bracketed section paths
 * followed by name=value options, and a trailer line. ReadConfigFile reads at most one byte past
 * the size limit and clears temporary files left by killed saves. It then hands the text to
 * Reader, which checks every line's characters and layout before building a CfgStore.
 * WriteConfigFile renders a store with ConfigText and runs the same Reader over that text, so
 * nothing is saved that would not read back. It then writes a locked temporary file beside the
 * target and renames it over the target. ConfigLock holds a shared OFD lock on a companion ".lck"
 * file, and Alone asks whether any other descriptor holds one.
 */
#include "ConfigFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "Chars.h"
#include "Errors.h"
#include "Scope.h"
#include "TableFile.h"

namespace orvex {

namespace {

// 64 << 20 bytes, that is 64 MiB; Read reports the limit in MiB by shifting back by 20.
constexpr std::size_t kMaxFileSize = 64u << 20;

// C0 controls and DEL. Tab, CR and LF are among them, so each caller makes its own exceptions.
bool IsControl(fw::TChar c) { return c < 0x20 || c == 0x7F; }
bool IsBadByte(fw::TChar c) { return c >= 0xDC80 && c <= 0xDCFF; }  // not UTF-8 (see Chars.h)

// Four characters and the terminator fill buf. The mask keeps only the low byte, so 0x1F gives
// "\x1F".
std::string Hex(unsigned byte) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\x%02X", byte & 0xFFu);
  return buf;
}

std::string Escape(std::string_view s, bool name) {
  // most names and values are plain text: those go as they are
  const bool plain = std::all_of(s.begin(), s.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F && ch != '\\'; });
  // A name beginning with '[' takes the slow path even when plain, so that its bracket gets
  // escaped.
  if (plain && !(name && !s.empty() && s.front() == '[')) return std::string(s);
  std::string out;
  out.reserve(s.size());
  // Tracks whether c is the first character, since only a name's first '[' needs escaping.
  bool first = true;
  for (fw::TChar c : fw::Utf8ToChars(s)) {
    if (IsBadByte(c)) out += Hex(static_cast<unsigned>(c - 0xDC00));
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (IsControl(c)) out += Hex(static_cast<unsigned>(c));
    else if (name && first && c == '[') out += "\\[";
    else out += fw::CharToUtf8(c);
    first = false;
  }
  return out;
}

class Reader {
public:
  // saving: the text a save is about to write, which must read back.
  Reader(std::string_view text, const std::string& path, bool saving = false)
      : text_(text), path_(path), saving_(saving) {}

  // Checks the whole text before building anything, so a bad file yields no store: size,
  // emptiness, every line's characters, header, trailer, only blank lines after it, then sections
  // and options. Each failure goes through Bad, which reports line_, so line_ is set before each
  // check.
  CfgStore Read() {
    line_ = 1;
    if (text_.size() > kMaxFileSize) {
      // For oversized text, line_ becomes the line holding the byte at the limit: one plus the
      // line breaks before it.
      line_ += static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + kMaxFileSize, '\n'));
      Bad("too large: more than " + std::to_string(kMaxFileSize >> 20) + " MiB");
    }
    if (text_.empty()) Bad("empty");
    // the last line may lack its line break: the trailer tells a whole file
    std::vector<std::string_view> lines;
    // Splits on '\n' and drops one '\r' before it. A final '\n' leaves no empty last line, because
    // at then equals the size; "a\n\n" gives "a" and "".
    for (std::size_t at = 0; at < text_.size();) {
      std::size_t end = std::min(text_.find('\n', at), text_.size());
      std::string_view l = text_.substr(at, end - at);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      lines.push_back(l);
      at = end + 1;
    }
    // Line by line, so that Bad names the first line with a bad character.
    for (line_ = 1; line_ <= lines.size(); ++line_) CheckCharacters(lines[line_ - 1]);
    line_ = 1;
    if (lines.front() != ORVEX_CFG_FILE_HEADER)
      Bad("not a configuration file: the first line is not " ORVEX_CFG_FILE_HEADER);
    // trailer is the 0-based index of the first trailer line after the header. Its 1-based number
    // is trailer + 1, so the lines checked for text after it start at trailer + 2.
    std::size_t trailer = 1;
    while (trailer < lines.size() && lines[trailer] != ORVEX_CFG_FILE_TRAILER) ++trailer;
    // A missing trailer is reported at the file's last line.
    line_ = lines.size();
    if (trailer == lines.size()) Bad("cut short: no line " ORVEX_CFG_FILE_TRAILER);
    for (line_ = trailer + 2; line_ <= lines.size(); ++line_)
      if (!lines[line_ - 1].empty()) Bad("text after the line " ORVEX_CFG_FILE_TRAILER);

    CfgStore store;
    Section* current = nullptr;
    std::unordered_set<std::string> seen;
    // line_ is 1-based, so lines[line_ - 1] is read. The loop ends at trailer, which parses up to
    // the line before the trailer.
    for (line_ = 2; line_ <= trailer; ++line_) {
      std::string_view l = lines[line_ - 1];
      if (l.empty()) continue;
      if (l.front() == '[') {
        // A lone '[' or a line with no closing bracket is refused; the path is parsed from between
        // the brackets.
        if (l.size() < 2 || l.back() != ']') Bad("section line without its ']'");
        CfgPath path = ParsePath(l.substr(1, l.size() - 2));
        CheckPath(path);
        // Each section path may appear once. current then points at the new section in store until
        // the next section line.
        if (store.Find(path)) Bad("section given twice");
        current = &store.Ensure(path);
        continue;
      }
      if (!current) Bad("option before the first section");
      // The name ends at the first '=', and the rest of the line, including any later '=', is the
      // value.
      std::size_t eq = l.find('=');
      if (eq == std::string_view::npos) Bad("line without '='");
      std::string name = Unescape(l.substr(0, eq)), value = Unescape(l.substr(eq + 1));
      // CheckOption's errors pass through Checked, so they carry the file and line.
      Checked([&] { CheckOption(name, value); });
      if (current->Find(name)) Bad("option " + name + " given twice");
      current->options.push_back({std::move(name), std::move(value)});
    }
    return store;
  }

private:
  // Every reading failure raises ORVEX_ERR_INVALIDCFG with the path and ", line N: " before the
  // reason. When a save is being checked, "not saved: " also comes before the reason.
  [[noreturn]] void Bad(const std::string& why) const {
    Fail(ORVEX_ERR_INVALIDCFG, PathDetail(ORVEX_ERR_INVALIDCFG, path_,
                                          ", line " + std::to_string(line_) + ": " + (saving_ ? "not saved: " : "") + why));
  }

  // Runs a check that may throw Error and rethrows its detail (or, lacking one, its code's
  // message) through Bad.
  template <typename F>
  void Checked(F&& check) const {
    try {
      check();
    } catch (const Error& e) {
      Bad(e.Detail().empty() ? MessageOf(e.Code()) : e.Detail());
    }
  }

  // Tab is the only control allowed. A line with any byte of 0x80 or above is decoded as UTF-8,
  // which also finds bytes that are not UTF-8.
  void CheckCharacters(std::string_view l) const {
    // most lines are plain ASCII: those need no decoding
    bool ascii = true;
    for (char ch : l) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 0x80) ascii = false;
      else if (IsControl(c) && c != '\t') Bad("a control character");
    }
    if (ascii) return;
    for (fw::TChar c : fw::Utf8ToChars(l)) {
      if (IsBadByte(c)) Bad("not UTF-8 text");
      if (IsControl(c) && c != '\t') Bad("a control character");
    }
  }

  // The second path element under DATABASES or DRIVERS is an entry name with its own rules. Every
  // other element is checked as an option name with an empty value.
  void CheckPath(const CfgPath& path) const {
    if (path.empty()) Bad("empty section path");
    Checked([&] {
      for (std::size_t i = 0; i < path.size(); ++i) {
        bool entry = i == 1 && (SameName(path[0], "DATABASES") || SameName(path[0], "DRIVERS"));
        if (entry) CheckEntryName(path[i]);
        else CheckOption(path[i], {});
      }
    });
  }

  // Inverse of Escape. Runs without a backslash are copied whole, and i = next - 1 lets the loop's
  // ++i land on the next backslash. Any character after a backslash other than \, n, r, t, [ and x
  // is refused.
  std::string Unescape(std::string_view s) const {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\\') {
        std::size_t next = std::min(s.find('\\', i), s.size());
        out.append(s.substr(i, next - i));
        i = next - 1;
        continue;
      }
      // A backslash ending the text has nothing to escape.
      if (++i == s.size()) Bad("'\\' at the end of a line");
      switch (s[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '[': out += '['; break;
        case 'x': {
          auto digit = [&](std::size_t k) {
            // Past the end the character reads as 0, which is no digit, so a short "\x4" fails.
            char c = k < s.size() ? s[k] : 0;
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            Bad("'\\x' without two hexadecimal digits");
          };
          // "\x41" gives 4 * 16 + 1 = 65; i += 2 then skips both digits.
          out += static_cast<char>(digit(i + 1) * 16 + digit(i + 2));
          i += 2;
          break;
        }
        default: Bad(std::string("unknown escape '\\") + s[i] + "'");
      }
    }
    return out;
  }

  // The view and the reference point at the caller's text and path, which must outlive the Reader.
  std::string_view text_;
  const std::string& path_;
  bool saving_;
  // The 1-based line number that Bad reports.
  std::size_t line_ = 0;
};

// Maps errno to engine codes. A missing file or directory on the path gives DIRNOTFOUND,
// permission or a read-only file system gives ACCESS, and a full disk or quota gives DISKFULL.
// Anything else gives IO.
[[noreturn]] void FailErrno(int err, const std::string& what) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: Fail(ORVEX_ERR_DIRNOTFOUND, what);
    case EACCES:
    case EPERM:
    case EROFS: Fail(ORVEX_ERR_ACCESS, what);
    case ENOSPC:
    case EDQUOT: Fail(ORVEX_ERR_DISKFULL, what);
    default: Fail(ORVEX_ERR_IO, what);
  }
}

// A save's temporary file beside path: "." + its name + "." + six letters
// or digits, as mkostemp makes them.
bool IsTemporaryOf(const std::string& entry, const std::string& name) {
  // With name "a.cfg", ".a.cfg.x9Q2bZ" matches, and ".a.cfg.tmp" does not, since it has three
  // characters instead of six.
  const std::string prefix = "." + name + ".";
  if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// The file a save of path replaces: path made absolute, a link followed.
std::string SaveTarget(const std::string& given) {
  // A relative path is joined to the working directory. Only a symbolic link at the path itself is
  // resolved, and if realpath fails the unresolved path is kept.
  std::string path = AbsolutePath(given);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real)) path = real;
  }
  return path;
}

// Removes the temporary files that killed saves of path left: ours, older
// than the file, and not locked, as a save under way keeps its own.
void RemoveLeftovers(const std::string& path) {
  struct stat target;
  // Without the target there is no time to compare against, so nothing is removed.
  if (::stat(path.c_str(), &target) != 0) return;
  const std::string dir = DirectoryOf(path), name = path.substr(path.rfind('/') + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  fw::TScopeExit closeDir([&] { ::closedir(d); });
  while (dirent* e = ::readdir(d)) {
    if (!IsTemporaryOf(e->d_name, name)) continue;
    // At the root the directory adds no second slash, giving "/.a.cfg.abc123".
    const std::string temp = (dir == "/" ? "" : dir) + "/" + e->d_name;
    // O_NOFOLLOW refuses a link and O_NONBLOCK keeps open from blocking on a FIFO. An entry that
    // cannot be opened is left alone.
    int fd = ::open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    fw::TScopeExit closeTemp([&] { ::close(fd); });
    struct stat st;
    // Only regular files owned by the effective user are candidates.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Modification times compared to the nanosecond. A temporary file as new as the target or
    // newer is kept.
    const bool older = st.st_mtim.tv_sec < target.st_mtim.tv_sec ||
                       (st.st_mtim.tv_sec == target.st_mtim.tv_sec && st.st_mtim.tv_nsec < target.st_mtim.tv_nsec);
    if (!older) continue;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // The write lock fails while a save holds its own lock on the file, so only abandoned files
    // are unlinked. closeTemp's close releases the lock.
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) ::unlink(temp.c_str());
  }
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  // Empty and absolute paths come back unchanged. A relative one is joined to the working
  // directory without resolving "." or "..".
  if (path.empty() || path.front() == '/') return path;
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) FailErrno(errno, path);
  return std::string(buf) + "/" + path;
}

CfgStore ParseConfigText(std::string_view text, const std::string& path) { return Reader(text, path).Read(); }

CfgStore ReadConfigFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file reports FILENOTFOUND, unlike FailErrno, which maps ENOENT to DIRNOTFOUND.
    if (errno == ENOENT) Fail(ORVEX_ERR_FILENOTFOUND, path);
    FailErrno(errno, path);
  }
  fw::TScopeExit close([&] { ::close(fd); });
  struct stat st;
  if (::fstat(fd, &st) != 0) FailErrno(errno, path);
  // Directories, devices and other non-regular files are refused as configuration.
  if (!S_ISREG(st.st_mode)) Fail(ORVEX_ERR_INVALIDCFG, PathDetail(ORVEX_ERR_INVALIDCFG, path, ": not a file"));
  // past the limit, only as far as the reader needs to say on which line
  std::string text;
  char buf[65536];
  // Reads at increasing offsets until end of file or kMaxFileSize + 1 bytes. That one extra byte
  // lets Read tell an oversized file and name the line at the limit.
  while (text.size() <= kMaxFileSize) {
    ssize_t n = ReadAt(fd, buf, std::min(sizeof buf, kMaxFileSize + 1 - text.size()), static_cast<off_t>(text.size()));
    if (n < 0) FailErrno(errno, path);
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  // Each read clears leftovers beside the file a save would replace, following a link.
  RemoveLeftovers(SaveTarget(path));
  return ParseConfigText(text, path);
}

std::string ConfigText(const CfgStore& store) {
  // Header, then for each section a blank line, "[path]" and its options, then a blank line and
  // the trailer; a store with section A holding x=1 gives header, "", "[A]", "x=1", "", trailer.
  std::string text = ORVEX_CFG_FILE_HEADER "\n";
  for (const Section& s : store.Sections()) {
    text += "\n[" + PathText(s.path) + "]\n";
    for (const Option& o : s.options) text += Escape(o.name, true) + "=" + Escape(o.value, false) + "\n";
  }
  return text + "\n" ORVEX_CFG_FILE_TRAILER "\n";
}

void WriteConfigFile(const std::string& given, const CfgStore& store) {
  if (given.empty()) Fail(ORVEX_ERR_INVALIDPARAM, "file name");
  // A link stays a link: the file it leads to is replaced.
  const std::string path = SaveTarget(given);
  struct stat st;
  // The new file keeps the old file's permission bits, and a new file gets 0644.
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  std::string text = ConfigText(store);
  Reader(text, path, true).Read();  // what its reader would refuse is not written
  std::string dir = DirectoryOf(path);
  // For /etc/a.cfg, dir is /etc and the temporary name is /etc/.a.cfg.XXXXXX. At the root no
  // separator is skipped. Keeping the temporary file in the target's directory lets rename replace
  // it in place.
  std::string temp = dir + "/." + path.substr(dir.size() + (dir == "/" ? 0 : 1)) + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) FailErrno(errno, path);
  // locked while it is written, so that no other save takes it for a leftover
  struct flock writing {};
  writing.l_type = F_WRLCK;
  writing.l_whence = SEEK_SET;
  ::fcntl(fd, F_OFD_SETLK, &writing);
  bool open = true;
  // open tells drop whether fd still needs closing; after the explicit close, drop only unlinks
  // the temporary file.
  fw::TScopeFail drop([&] {
    if (open) ::close(fd);
    ::unlink(temp.c_str());
  });
  if (!WriteAll(fd, text.data(), text.size())) FailErrno(errno, path);
  // Permissions and data are on disk before the rename makes the file visible under its name.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) FailErrno(errno, path);
  open = false;
  if (::close(fd) != 0) FailErrno(errno, path);
  // rename replaces the target in one step, so a reader sees the old file or the new one.
  if (::rename(temp.c_str(), path.c_str()) != 0) FailErrno(errno, path);
  SyncDirectory(dir);
  // The save's own temporary file has been renamed away, so only older leftovers remain to clear.
  RemoveLeftovers(path);
}

// ---------------------------------------------------------------- ConfigLock

std::unique_ptr<ConfigLock> ConfigLock::Take(const std::string& file) {
  // An empty name takes no lock. Every user takes a shared lock on file + ".lck", which conflicts
  // only with a write lock, as during Alone. That conflict reports CFGINUSE; other failures return
  // null without a lock.
  if (file.empty()) return nullptr;
  int fd = ::open((file + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EAGAIN || err == EACCES) Fail(ORVEX_ERR_CFGINUSE, file);
    return nullptr;
  }
  return std::unique_ptr<ConfigLock>(new ConfigLock(fd));
}

// Closing the descriptor releases its OFD lock.
ConfigLock::~ConfigLock() { ::close(fd_); }

// Tries to turn the shared lock into a write lock, which succeeds only when no other descriptor
// holds a lock, then turns it back to shared. On failure the shared lock stays as it was.
bool ConfigLock::Alone() {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) return false;
  fl.l_type = F_RDLCK;
  ::fcntl(fd_, F_OFD_SETLK, &fl);
  return true;
}

}  // namespace orvex
