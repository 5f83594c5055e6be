/*
 * Turns result codes into English messages and keeps the detail of the last failure, so that the
 * error-text and error-entry calls can add it to a code's message. Fail and FailServer throw
 * Error, and SetLastError stores a failure in Last(). NoteServerRecords parks server records in
 * Noted(), where the next SetLastError of the same code and detail picks them up. ErrorText and
 * ErrorEntry read Last() and cut their answers to fixed buffer sizes at UTF-8 character starts.
 * Shorten and PathDetail drop the start of a long path, so that its file name survives.
 */
#include "Errors.h"

#include <algorithm>
#include <cstring>

namespace orvex {

namespace {

struct Message {
  OrvexResult code;
  const char* text;
};

// MessageOf scans this table in order, so the order of entries is free and the first entry of a
// code wins; a code missing here gets the generic text.
constexpr Message kMessages[] = {
    {ORVEX_OK, "No error"},
    {ORVEX_ERR_NOMEMORY, "Not enough memory for this operation"},
    {ORVEX_ERR_OSERROR, "Operating system error"},
    {ORVEX_ERR_TOOMANYHANDLES, "Too many open handles"},
    {ORVEX_ERR_INTERNAL, "Internal engine error"},
    {ORVEX_ERR_BOF, "At beginning of table"},
    {ORVEX_ERR_EOF, "At end of table"},
    {ORVEX_ERR_RECDELETED, "Record deleted by another user"},
    {ORVEX_ERR_NOCURRREC, "No current record"},
    {ORVEX_ERR_RECNOTFOUND, "Record or key not found"},
    {ORVEX_ERR_ENDOFBLOB, "End of blob"},
    {ORVEX_ERR_NOENTRIES, "No entries"},
    {ORVEX_ERR_CORRUPT, "Table file is corrupt"},
    {ORVEX_ERR_DIRNOTFOUND, "Directory not found"},
    {ORVEX_ERR_FILENOTFOUND, "File not found"},
    {ORVEX_ERR_IO, "Read or write failure"},
    {ORVEX_ERR_DISKFULL, "Disk full"},
    {ORVEX_ERR_FILEEXISTS, "Table already exists"},
    {ORVEX_ERR_ACCESS, "Access to the file denied"},
    {ORVEX_ERR_UNKNOWNALIAS, "Unknown alias"},
    {ORVEX_ERR_UNKNOWNDRIVER, "Unknown driver"},
    {ORVEX_ERR_NAMEEXISTS, "Name already in use"},
    {ORVEX_ERR_INVALIDNAME, "Invalid name"},
    {ORVEX_ERR_VALUETOOLONG, "Name or value too long"},
    {ORVEX_ERR_NOSUCHPATH, "Configuration path not found"},
    {ORVEX_ERR_INVALIDCFG, "Invalid configuration file"},
    {ORVEX_ERR_UNKNOWNLD, "Unknown language driver"},
    {ORVEX_ERR_NOOPTIONDESC, "No description of this option"},
    {ORVEX_ERR_BUFFERSIZE, "Buffer too small for the value"},
    {ORVEX_ERR_STARTED, "Engine already started"},
    {ORVEX_ERR_CFGINUSE, "Configuration in use by other applications"},
    {ORVEX_ERR_KEYVIOL, "Key violation"},
    {ORVEX_ERR_REQUIRED, "Field value required"},
    {ORVEX_ERR_MINVAL, "Field value below minimum"},
    {ORVEX_ERR_MAXVAL, "Field value above maximum"},
    {ORVEX_ERR_OUTOFRANGE, "Field value out of range"},
    {ORVEX_ERR_STRTOOLONG, "String too long for field"},
    {ORVEX_ERR_INVALIDHANDLE, "Invalid handle"},
    {ORVEX_ERR_INVALIDPARAM, "Invalid parameter"},
    {ORVEX_ERR_INVALIDFIELDNO, "Invalid field number"},
    {ORVEX_ERR_INVALIDFIELDTYPE, "Invalid field type for this operation"},
    {ORVEX_ERR_INVALIDBOOKMARK, "Invalid bookmark"},
    {ORVEX_ERR_INVALIDDESC, "Invalid descriptor"},
    {ORVEX_ERR_NOSUCHINDEX, "Index does not exist"},
    {ORVEX_ERR_READONLY, "Table is open read-only"},
    {ORVEX_ERR_NOTATABLE, "Not a table of this format"},
    {ORVEX_ERR_UNKNOWNTYPE, "Unknown table type"},
    {ORVEX_ERR_NOTSUPPORTED, "Operation not supported"},
    {ORVEX_ERR_BLOBNOTOPEN, "Blob not opened"},
    {ORVEX_ERR_BLOBREADONLY, "Blob opened read-only"},
    {ORVEX_ERR_BLOBOFFSET, "Invalid blob offset"},
    {ORVEX_ERR_NEEDEXCLUSIVE, "Table must be opened exclusively"},
    {ORVEX_ERR_NOSUCHTABLE, "Table does not exist"},
    {ORVEX_ERR_TABLEINUSE, "Table in use"},
    {ORVEX_ERR_EXCLREFUSED, "Exclusive access refused: the table is open"},
    {ORVEX_ERR_BUSY, "Table busy"},
    {ORVEX_ERR_PASSWORD, "Password required"},
    {ORVEX_ERR_PASSWORDTABLE, "Insufficient table rights: password required"},
    {ORVEX_ERR_PASSWORDFIELD, "Insufficient field rights: password required"},
    {ORVEX_ERR_CALLBACKABORT, "Record read stopped by a filter callback"},
    {ORVEX_ERR_INCALLBACK, "Operation not allowed inside a filter callback"},
    {ORVEX_ERR_SQL, "SQL error"},
    {ORVEX_ERR_SQLREFUSED, "Statement not allowed"},
    {ORVEX_ERR_NOTPREPARED, "Statement not prepared"},
    {ORVEX_ERR_INTRANSACTION, "A transaction is already active"},
    {ORVEX_ERR_NOTRANSACTION, "No transaction is active"},
    {ORVEX_ERR_FIELDREADONLY, "Field value is assigned by the engine"},
    {ORVEX_ERR_NOSUCHPROC, "Stored procedure does not exist"},
    {ORVEX_ERR_TOOMANYTABLES, "Too many tables in use by statements"},
    {ORVEX_ERR_CANCELLED, "Operation cancelled"},
    {ORVEX_ERR_QBESYNTAX, "QBE syntax error"},
    {ORVEX_ERR_ODBCDRIVER, "ODBC driver not available"},
    {ORVEX_ERR_NODATASOURCE, "ODBC data source not found"},
    {ORVEX_ERR_LOGINREFUSED, "Login refused by the server"},
    {ORVEX_ERR_NOSERVER, "Cannot reach the server"},
    {ORVEX_ERR_SERVER, "Server error"},
};

// A code of ORVEX_OK means no failure is kept; ErrorEntry then answers false for every entry.
struct LastError {
  OrvexResult code = ORVEX_OK;
  std::string detail;
  std::vector<ServerRecord> records;
};

// The engine is called from one thread at a time, so one is enough.
LastError& Last() {
  static LastError last;
  return last;
}

// Server records waiting for SetLastError. Every SetLastError resets this, so a note lives only
// until the next failure is set.
LastError& Noted() {
  static LastError noted;
  return noted;
}

// Start of the UTF-8 character that holds byte i.
std::size_t CharStart(const std::string& s, std::size_t i) {
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  // The result serves as a cut length, so a multibyte character split at i is dropped whole. For
  // "aé" (61 C3 A9) and i = 2, the loop steps back from A9 to 1, and cutting there keeps "a".
  return i;
}

// Shortens a detail to n bytes. A path keeps its end, where the file name is.
std::string Shorten(const std::string& detail, std::size_t n) {
  if (detail.size() <= n) return detail;
  // Below 4 bytes, even "..." and one byte would not fit, so both kinds of detail become empty.
  if (n < 4) return {};
  // Any '/' makes the detail count as a path.
  bool path = detail.find('/') != std::string::npos;
  if (path) {
    // "..." plus the last n-3 bytes makes exactly n bytes. The loop then skips continuation bytes,
    // which can only shorten the tail. For 50 bytes and n = 20, from is 33 and 17 bytes follow
    // "...".
    std::size_t from = detail.size() - (n - 3);
    while (from < detail.size() && (static_cast<unsigned char>(detail[from]) & 0xC0) == 0x80) ++from;
    return "..." + detail.substr(from);
  }
  // Other details keep their start, cut before any character split at n.
  return detail.substr(0, CharStart(detail, n));
}

}  // namespace

void Fail(OrvexResult code, std::string detail) { throw Error(code, std::move(detail)); }

void FailServer(OrvexResult code, std::vector<ServerRecord> records, const std::string& prefix) {
  std::string detail = prefix;
  // Gives "prefix: first message", the message alone when prefix is empty, or the prefix alone
  // when there are no records.
  if (!records.empty()) detail += (detail.empty() ? "" : ": ") + records.front().message;
  throw Error(code, std::move(detail), std::move(records));
}

void NoteServerRecords(OrvexResult code, const std::string& detail, std::vector<ServerRecord> records) {
  // Replaces any earlier note, whatever its code.
  Noted() = {code, detail, std::move(records)};
}

std::string PathDetail(OrvexResult code, const std::string& path, const std::string& rest) {
  constexpr std::size_t kMinPath = 40;
  // Bytes left for the detail after the message and ": " in a buffer of ORVEX_ERROR_TEXT_SIZE with
  // its NUL, the same room ErrorText leaves.
  const std::size_t room = ORVEX_ERROR_TEXT_SIZE - 1 - std::strlen(MessageOf(code)) - 2;
  if (path.size() + rest.size() <= room) return path + rest;
  std::string p = path;
  // A path is shortened only past kMinPath, and never below kMinPath bytes, even if the rest must
  // then lose its end. With room 100 and rest 80, room - rest is 20, so keep is 40. A 120-byte
  // path becomes "..." plus its last 37 bytes, and the 120-byte total is cut to 100.
  if (p.size() > kMinPath && p.size() + rest.size() > room) {
    std::size_t keep = std::max(kMinPath, rest.size() < room ? room - rest.size() : 0);
    if (keep < p.size()) {
      std::size_t from = p.size() - (keep - 3);
      while (from < p.size() && (static_cast<unsigned char>(p[from]) & 0xC0) == 0x80) ++from;
      p = "..." + p.substr(from);
    }
  }
  std::string out = p + rest;
  // The final cut falls on a character start, taking the end of the rest.
  if (out.size() > room) out.resize(CharStart(out, room));
  return out;
}

const char* MessageOf(OrvexResult code) {
  for (const Message& m : kMessages)
    if (m.code == code) return m.text;
  return "Unknown engine error";
}

std::string BusyDetail(const std::string& table) {
  return table + ": another program is changing it; try again once it has finished";
}

void SetLastError(OrvexResult code, std::string detail, std::vector<ServerRecord> records) {
  LastError& noted = Noted();
  // Noted records are adopted only when the caller brings none and both code and detail match
  // exactly.
  if (records.empty() && noted.code == code && noted.detail == detail) records = std::move(noted.records);
  // Cleared even without a match, so a stale note cannot attach to a later failure.
  noted = {};
  Last() = {code, std::move(detail), std::move(records)};
}

std::string ErrorText(OrvexResult code) {
  constexpr std::size_t kMax = ORVEX_ERROR_TEXT_SIZE - 1;
  std::string text = MessageOf(code);
  const LastError& last = Last();
  // The detail is added only when the last failure had this same code and at least one byte fits
  // after ": ".
  if (code != ORVEX_OK && last.code == code && !last.detail.empty() && text.size() + 2 < kMax)
    text += ": " + Shorten(last.detail, kMax - text.size() - 2);
  // The message alone can still be too long.
  if (text.size() > kMax) text.resize(CharStart(text, kMax));
  return text;
}

bool ErrorEntry(std::uint16_t entry, OrvexResult& code, std::int32_t& native, std::string& message) {
  constexpr std::size_t kMax = ORVEX_ERROR_ENTRY_SIZE - 1;
  const LastError& last = Last();
  // Valid entries run from 1 to records.size() + 1; entry 0 is never valid.
  if (last.code == ORVEX_OK || entry == 0 || entry > last.records.size() + 1) return false;
  code = last.code;
  // Without records, entry 1 is the full text ErrorText gives.
  if (entry == 1 && last.records.empty()) {
    native = 0;
    message = ErrorText(last.code);
  } else if (entry == 1) {
    // the server's message follows as an entry of its own
    native = last.records.front().native;
    message = MessageOf(last.code);
    const std::string& first = last.records.front().message;
    std::string own = last.detail;
    // FailServer put the first record's message at the end of the detail; it is cut off here with
    // the ": " left before it. So "query: syntax error" with message "syntax error" leaves
    // "query", and entry 2 carries the message.
    if (own.size() >= first.size() && own.compare(own.size() - first.size(), first.size(), first) == 0)
      own.resize(own.size() - first.size());
    while (!own.empty() && (own.back() == ' ' || own.back() == ':')) own.pop_back();
    if (!own.empty()) message += ": " + own;
  } else {
    // Entry 2 is records[0], entry 3 is records[1], and so on.
    const ServerRecord& r = last.records[entry - 2u];
    native = r.native;
    message = r.state.empty() ? r.message : "[" + r.state + "] " + r.message;
  }
  // Cut at a character start to fit ORVEX_ERROR_ENTRY_SIZE with its NUL.
  if (message.size() > kMax) message.resize(CharStart(message, kMax));
  return true;
}

}  // namespace orvex
