// The PostgreSQL server of a test run (tests/support/pg-server, started by
// CTest before the tests that ask for it), as its state file describes it.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace fw::test {

struct PgServer {
  std::string socketDir, port, database, trusted, secret, password;

  // Empty socketDir when no server runs (a test run without the fixture).
  static const PgServer& Get() {
    static const PgServer server = [] {
      std::map<std::string, std::string> v;
      std::ifstream in(FW_PG_SERVER_ENV);
      for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
      return PgServer{v["SOCKET_DIR"], v["PORT"], v["DATABASE"], v["TRUSTED"], v["SECRET"], v["PASSWORD"]};
    }();
    return server;
  }
};

}  // namespace fw::test
