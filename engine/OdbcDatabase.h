// Databases on SQL servers, reached through unixODBC: an alias of an
// ODBC-based driver connects to its data source, its statements go to the
// server as written, and the rows of an answer come from the driver into an
// answer cursor of the engine's own, under the rules of every answer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "Cursor.h"
#include "Errors.h"
#include "Statements.h"

namespace orvex {

class OdbcConnection;

class OdbcDatabase : public Database {
public:
  // Connects; password empty: none given. Fails with the code of what went
  // wrong: the driver manager or the driver not loaded, no such data source,
  // a password needed or refused, the server not reached.
  OdbcDatabase(const OdbcTarget& target, const std::string& userName, const std::string& password);
  ~OdbcDatabase() override;

  const std::string& Alias() const { return alias_; }
  bool ReadOnly() const;
  const std::shared_ptr<OdbcConnection>& Connection() const { return conn_; }
  // The connection on which its answers are read (an empty SQLite one).
  std::shared_ptr<SqlSession> Answers();

  void Begin(std::uint16_t isolation);
  void End(bool commit);
  bool InTransaction() const;
  std::uint16_t Isolation() const;

private:
  std::string alias_;
  std::shared_ptr<OdbcConnection> conn_;
};

// The ODBC database behind a database, or nullptr for a desktop one.
OdbcDatabase* AsOdbc(Database& d);

// A statement in the server's own dialect. Parameters are :name, as in the
// engine's own dialect; they go to the driver as ODBC parameters.
class OdbcStatement : public Statement {
public:
  explicit OdbcStatement(OdbcDatabase& db);
  ~OdbcStatement() override;

  void Prepare(const std::string& text) override;
  void PrepareProcedure(const std::string& name) override;
  OrvexHandle Execute() override;
  std::uint16_t ParamCount() const override;
  const std::string& ParamName(std::uint16_t paramNo) const override;
  void BindParam(std::uint16_t paramNo, std::uint16_t fieldType, std::uint32_t length, const void* value) override;

private:
  struct Param {
    std::uint16_t type = 0;  // the field type it was bound as; 0: never bound (blank)
    SqlValue value;
  };
  std::shared_ptr<OdbcConnection> conn_;
  std::shared_ptr<SqlSession> answers_;
  std::string alias_;
  bool prepared_ = false;
  std::string sql_;  // as sent: :name made ?
  std::vector<std::string> names_;   // each parameter once
  std::vector<std::size_t> markers_;  // each ? of sql_: its parameter
  std::vector<Param> values_;
};

}  // namespace orvex
