// Result codes as exceptions inside the engine. Every entry point catches them
// and answers the code; the detail of the last failure is kept for the
// error-text entry, which adds it to the code's message.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "OrvexApi.h"

namespace orvex {

// One diagnostic record of an SQL server's driver: its SQLSTATE, the
// server's own code and its message.
struct ServerRecord {
  std::string state;
  std::int32_t native = 0;
  std::string message;
};

class Error : public std::exception {
public:
  Error(OrvexResult code, std::string detail, std::vector<ServerRecord> records = {})
      : code_(code), detail_(std::move(detail)), records_(std::move(records)) {}
  OrvexResult Code() const { return code_; }
  const std::string& Detail() const { return detail_; }
  // What a server said about the failure, first record first.
  const std::vector<ServerRecord>& Records() const { return records_; }
  const char* what() const noexcept override { return detail_.c_str(); }

private:
  OrvexResult code_;
  std::string detail_;
  std::vector<ServerRecord> records_;
};

[[noreturn]] void Fail(OrvexResult code, std::string detail = {});
// A failure a server reported: the detail is its first record's message.
[[noreturn]] void FailServer(OrvexResult code, std::vector<ServerRecord> records, const std::string& prefix = {});
// For a failure that reaches the entry through SQLite's message alone (a
// server's rows read through SQLite): its server records, which the next
// SetLastError of that code and detail takes.
void NoteServerRecords(OrvexResult code, const std::string& detail, std::vector<ServerRecord> records);

// Runs an entry's body, answering the code of an error it raises (and
// keeping its detail), as every entry does.
OrvexResult RunEntry(const std::function<void()>& body) noexcept;

// The English message of a code; a generic text for codes the engine lacks.
const char* MessageOf(OrvexResult code);

// The detail of ORVEX_ERR_BUSY for a table another writer holds: the table,
// who holds it, and what helps.
std::string BusyDetail(const std::string& table);

// Remembers the failure that an entry is about to answer.
void SetLastError(OrvexResult code, std::string detail, std::vector<ServerRecord> records = {});
// The last failure as entries of its report (299): 1 is the failure itself
// (its text as ErrorText gives it; with server records, without their
// message, and with the first one's code), 2 on are the server's records.
// False past the last.
bool ErrorEntry(std::uint16_t entry, OrvexResult& code, std::int32_t& native, std::string& message);

// A detail that names a file and then says more (", line 3: why"), made to
// fit the message of code whole: a long path loses its start, then the rest
// its end, so that the file's name and what follows it stay.
std::string PathDetail(OrvexResult code, const std::string& path, const std::string& rest);

// The message of code, with the last failure's detail when it was that code,
// cut to fit ORVEX_ERROR_TEXT_SIZE with its NUL.
std::string ErrorText(OrvexResult code);

}  // namespace orvex
