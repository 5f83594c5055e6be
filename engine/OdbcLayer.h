// What the ODBC driver manager (unixODBC) knows: its drivers and its data
// sources, read with the ODBC 2 calls through the library loaded by name.
#pragma once
#include <string>
#include <vector>

namespace orvex {

struct OdbcInventory {
  struct Driver {
    std::string description, library;  // the library as the driver manager names it; "" without one
  };
  struct Source {
    std::string name, driver;
  };
  std::vector<Driver> drivers;
  std::vector<Source> sources;  // the user's, then the system's
};

// Empty when the driver manager cannot be loaded or answers nothing.
OdbcInventory ReadOdbcInventory();

// Whether a driver's library can be loaded; it is let go again.
bool LibraryLoads(const std::string& library);

}  // namespace orvex
