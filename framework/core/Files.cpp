/*
 * Wraps POSIX file calls behind path helpers that accept both '/' and '\\' as separators and turn
 * backslashes into slashes before any system call. The name helpers (path, directory, name and
 * extension) work on the text alone and never touch the disk. FileAge and FindFirst turn a stat
 * modification time into the framework's packed file date through the same helper. FindFirst
 * reads, filters and sorts a whole directory at once into a TSearchState shared through the
 * TSearchRec, FindNext hands out one stored entry per call, and FindClose drops the listing.
 * SetCommandLine fills the static argument list that ParamCount and ParamStr read.
 */
#include "Files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Chars.h"
#include "DateTime.h"
#include "Scope.h"
#include "Text.h"

namespace fw {

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Backslash paths reach the system calls with forward slashes.
std::string Posix(std::string_view p) {
  std::string s(p);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// 0-based index of the last separator; npos when none.
std::size_t LastSep(std::string_view f) {
  // Scans from the end, and either separator counts, so "a/b\\c" gives 3.
  for (std::size_t i = f.size(); i > 0; --i)
    if (IsSep(f[i - 1])) return i - 1;
  return std::string_view::npos;
}

// An empty name fails without calling stat.
bool StatOf(std::string_view name, struct stat& st) {
  if (name.empty()) return false;
  return ::stat(Posix(name).c_str(), &st) == 0;
}

// Goes through local calendar fields into a TDateTime and then a file date, returning 0 when a
// field cannot be encoded; seconds are clamped to 59 because tm_sec may be 60 on a leap second.
int FileDateOf(const struct stat& st) {
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  TDateTime d, t;
  if (!TryEncodeDate(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1),
                     static_cast<Word>(tm.tm_mday), d) ||
      !TryEncodeTime(static_cast<Word>(tm.tm_hour), static_cast<Word>(tm.tm_min),
                     static_cast<Word>(std::min(tm.tm_sec, 59)), 0, t))
    return 0;
  return DateTimeToFileDate(d + t);
}

}  // namespace

bool FileExists(std::string_view fileName) {
  struct stat st;
  return StatOf(fileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view directory) {
  struct stat st;
  return StatOf(directory, st) && S_ISDIR(st.st_mode);
}

// One trailing separator is stripped so every check sees the same name. The error code is ignored
// and success is judged only by whether the directory exists afterwards, which also covers another
// process creating it first.
bool ForceDirectories(std::string_view directory) {
  std::string dir = ExcludeTrailingPathDelimiter(Posix(directory));
  if (dir.empty()) return false;
  if (DirectoryExists(dir)) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return DirectoryExists(dir);
}

bool DeleteFile(std::string_view fileName) {
  // Directories and missing names are refused before unlink is tried.
  if (!FileExists(fileName)) return false;
  return ::unlink(Posix(fileName).c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  // Renaming onto an existing file fails, as the framework's does, rather
  // than replacing it.
  std::string from = Posix(oldName), to = Posix(newName);
  struct stat st;
  // lstat finds even a dangling symlink at the target, so such a link is never replaced either.
  if (from.empty() || to.empty() || ::lstat(to.c_str(), &st) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Keeps the trailing separator: "dir/a.txt" gives "dir/", and a name with no separator gives an
// empty string.
std::string ExtractFilePath(std::string_view fileName) {
  std::size_t i = LastSep(fileName);
  return i == std::string_view::npos ? std::string() : std::string(fileName.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  // For "dir/a" the result is "dir", but for "/a" it is "/" and for "//a" it is "//".
  std::size_t i = LastSep(fileName);
  if (i == std::string_view::npos) return {};
  // Keep a separator that is the root or follows another one.
  if (i > 0 && !IsSep(fileName[i - 1])) return std::string(fileName.substr(0, i));
  return std::string(fileName.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view fileName) {
  std::size_t i = LastSep(fileName);
  return std::string(i == std::string_view::npos ? fileName : fileName.substr(i + 1));
}

// Only the name part is searched, so a dot in a directory is ignored; "a.tar.gz" gives ".gz", and
// ".cfg" gives ".cfg" because its leading dot counts.
std::string ExtractFileExt(std::string_view fileName) {
  std::string name = ExtractFileName(fileName);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  std::size_t sep = LastSep(fileName);
  std::size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
  std::size_t dot = fileName.rfind('.');
  // A dot before nameStart belongs to a directory: "d.x/f" with ".txt" gives "d.x/f.txt" instead
  // of cutting at the directory's dot.
  std::size_t end = dot != std::string_view::npos && dot >= nameStart ? dot : fileName.size();
  return std::string(fileName.substr(0, end)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string s(path);
  // An empty path becomes a lone PathDelim.
  if (s.empty() || !IsSep(s.back())) s += PathDelim;
  return s;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string s(path);
  // A one-character path is never shortened, so the root "/" survives.
  if (s.size() > 1 && IsSep(s.back())) s.pop_back();
  return s;
}

// Resolves "." and ".." by text alone, without touching the file system or following links; a ".."
// at the root is dropped. A trailing slash is kept when any component remains, and an empty result
// becomes "/". With the current directory "/home/u", "x/../y/" gives "/home/u/y/".
std::string ExpandFileName(std::string_view fileName) {
  std::string f = Posix(fileName);
  if (f.empty() || f[0] != '/') f = IncludeTrailingPathDelimiter(GetCurrentDir()) + f;
  std::vector<std::string> parts;
  std::size_t i = 0;
  // The <= lets the loop take the piece after the last slash; i = size + 1 then ends it.
  while (i <= f.size()) {
    std::size_t j = f.find('/', i);
    if (j == std::string::npos) j = f.size();
    std::string part = f.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string r;
  for (const std::string& p : parts) r += "/" + p;
  if (r.empty() || (f.size() > 1 && f.back() == '/' && parts.size() > 0)) r += "/";
  return r;
}

std::string SettingsDir() {
  // Precedence: FW_SETTINGS_DIR as given, else a subdirectory of XDG_CONFIG_HOME, else of
  // $HOME/.config, else of the current directory; a variable set to empty counts as unset.
  if (const char* dir = std::getenv("FW_SETTINGS_DIR"); dir && *dir) return dir;
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  else
    base = ".";
  return base + "/velloria";
}

std::string GetCurrentDir() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  // An error gives an empty string, not an exception.
  return ec ? std::string() : p.string();
}

bool SetCurrentDir(std::string_view directory) {
  std::string d = Posix(directory);
  return !d.empty() && ::chdir(d.c_str()) == 0;
}

int FileAge(std::string_view fileName) {
  struct stat st;
  // -1 marks a missing name or a directory.
  if (!StatOf(fileName, st) || S_ISDIR(st.st_mode)) return -1;
  return FileDateOf(st);
}

// ---------------------------------------------------------------- file search

namespace {

// '*' any characters, '?' one character, letters without regard to case.
// On a mismatch the last '*' takes one more character.
bool MatchChars(const TChars& p, const TChars& n) {
  // star and resume record the last '*' and where in the name it began, so backtracking needs just
  // those two indices. "a*c" against "abbc": the star takes "b", then "bb", before 'c' matches the
  // last character.
  std::size_t pi = 0, ni = 0, star = TChars::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == U'?' || CharUpper(p[pi]) == CharUpper(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != TChars::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // As Windows reads them: "*.*" is every name, and a pattern ending in "."
  // asks for names without an extension.
  if (pattern == "*.*" || pattern == "*") return true;
  // "README." matches "README" but not "a.txt": names with a dot fail, then the dot is removed
  // from the pattern before matching.
  if (!pattern.empty() && pattern.back() == '.') {
    if (name.find('.') != std::string_view::npos) return false;
    pattern.remove_suffix(1);
  }
  // Decoded to characters so '?' stands for one character, not one UTF-8 byte, and case folding
  // reaches non-ASCII letters.
  return MatchChars(Utf8ToChars(pattern), Utf8ToChars(name));
}

}  // namespace

// Holds the whole filtered, sorted listing and the index of the next entry to hand out.
struct TSearchState {
  std::vector<TSearchRec> Found;
  std::size_t Next = 0;
};

namespace {

int Deliver(TSearchRec& f) {
  TSearchState& s = *f.FindHandle;
  // Returns 18 once every entry has been delivered, else copies one entry into f and returns 0.
  if (s.Next >= s.Found.size()) return 18;
  TSearchRec& e = s.Found[s.Next++];
  f.Name = e.Name;
  f.Size = e.Size;
  f.Attr = e.Attr;
  f.Time = e.Time;
  return 0;
}

}  // namespace

int FindFirst(std::string_view path, int attr, TSearchRec& f) {
  // Any earlier listing held in f is released first, so a TSearchRec can be reused.
  FindClose(f);
  std::string p = Posix(path);
  std::size_t sep = p.rfind('/');
  // No slash searches the current directory, "/x" searches the root, and "/d/x*" searches "/d" for
  // "x*".
  std::string dir = sep == std::string::npos ? "." : (sep == 0 ? "/" : p.substr(0, sep));
  std::string pattern = sep == std::string::npos ? p : p.substr(sep + 1);
  // ExcludeAttr holds the special attributes the caller did not ask for, and an entry carrying any
  // of them is skipped. With attr 0 hidden, system, volume and directory entries are all left out,
  // so only plain files remain.
  f.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);

  DIR* d = ::opendir(dir.c_str());
  // 3 when the directory cannot be opened; 2 further down when nothing matched.
  if (!d) return 3;
  // Closes the directory on every exit from here on, exceptions included.
  TScopeExit closeDir([&] { ::closedir(d); });
  auto state = std::make_shared<TSearchState>();
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (!MatchesPattern(pattern, name)) continue;
    std::string full = IncludeTrailingPathDelimiter(dir) + name;
    struct stat st;
    // stat follows symlinks; lstat is the fallback, so a dangling link is still listed as the link
    // itself.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    int a = 0;
    if (S_ISDIR(st.st_mode)) a |= faDirectory;
    else if (S_ISREG(st.st_mode)) a |= faArchive;
    else a |= faSysFile;  // devices, sockets and pipes
    // Dot-files count as hidden, but "." and ".." do not.
    if (name[0] == '.' && name != "." && name != "..") a |= faHidden;
    if ((st.st_mode & 0222) == 0) a |= faReadOnly;  // the file's own mark, not our rights
    if (a & f.ExcludeAttr) continue;
    TSearchRec r;
    r.Name = name;
    r.Attr = a;
    // Directories report a size of 0.
    r.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    r.Time = FileDateOf(st);
    state->Found.push_back(std::move(r));
  }
  // A steady order, whatever the file system gives.
  std::sort(state->Found.begin(), state->Found.end(), [](const TSearchRec& a, const TSearchRec& b) {
    // Case-insensitive order first; names that differ only in case fall back to byte order, so the
    // result is the same on every run.
    int c = AnsiCompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  if (state->Found.empty()) return 2;
  // The state is attached only when there is something to deliver, so after a failed FindFirst
  // FindHandle stays empty and FindNext returns 18.
  f.FindHandle = std::move(state);
  return Deliver(f);
}

int FindNext(TSearchRec& f) {
  // Without a successful FindFirst there is no listing to continue.
  if (!f.FindHandle) return 18;
  return Deliver(f);
}

void FindClose(TSearchRec& f) { f.FindHandle.reset(); }

// ---------------------------------------------------------------- command line

namespace {
// Function-local static; empty until SetCommandLine fills it.
std::vector<std::string>& Arguments() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  auto& args = Arguments();
  args.clear();
  // A null argv entry becomes an empty string, so indices stay aligned with argc.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

// Argument 0 is the program itself and is not counted.
int ParamCount() { return Arguments().empty() ? 0 : static_cast<int>(Arguments().size()) - 1; }

std::string ParamStr(int index) {
  if (index == 0) {
    char buf[PATH_MAX];
    // Index 0 prefers the executable's real path from /proc/self/exe and falls back to argv[0];
    // readlink writes no terminator, so the string is built from the returned length n.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
    return Arguments().empty() ? std::string() : Arguments()[0];
  }
  // An out-of-range index gives an empty string, not an exception.
  if (index < 0 || index > ParamCount()) return {};
  return Arguments()[static_cast<std::size_t>(index)];
}

}  // namespace fw
