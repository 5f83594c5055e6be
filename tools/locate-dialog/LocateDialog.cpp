// The library's locate dialog over a guest list, to look at and to walk with
// the keyboard under Xvfb: it opens GuestLst.db in the folder given (the
// sample guest list of make-sample-guests), shows the dialog on the last
// name, prints each guest it is closed on, and shows it again until it is
// cancelled. With --indexed instead of a folder it makes a small guest table
// in a new folder under /tmp and opens it on a case-insensitive index of the
// last names, where Find Next goes through the index (smith, Smith, SMITHERS).
//
//   build/normal/tools/make-sample-guests/make-sample-guests /tmp/guests
//   Xvfb :57 -screen 0 1024x768x24 &
//   DISPLAY=:57 build/normal/tools/locate-dialog/locate-dialog /tmp/guests &
//   DISPLAY=:57 xdotool type Sm; DISPLAY=:57 import -window root shot.png
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Database.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Vxlocate.h"
#include "Vxtable.h"

using namespace fw;
using namespace vx;

namespace {

// GuestLst.db in a new folder with a few last names and an index on them.
std::string MakeIndexedGuests() {
  char folder[] = "/tmp/locate-dialog-XXXXXX";
  if (!mkdtemp(folder)) throw Exception("no folder under /tmp");
  auto t = std::make_unique<TvxTable>(nullptr);
  t->SetDatabaseName(folder);
  t->SetTableName("GuestLst.db");
  t->FieldDefs()->Add("ID", ftInteger, 0, true);
  t->FieldDefs()->Add("FirstN", ftString, 20);
  t->FieldDefs()->Add("LastN", ftString, 25);
  t->IndexDefs()->Add("", "ID", {ixPrimary});
  t->IndexDefs()->Add("ByLastName", "LastN", {ixCaseInsensitive});
  t->CreateTable();
  t->Open();
  const char* names[][2] = {{"Ada", "Adams"},     {"Bo", "smith"},     {"Cy", "Smith"},
                            {"Di", "SMITHERS"},   {"Ed", "Smyth"},     {"Flo", "Zed"}};
  int id = 0;
  for (auto& n : names) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(++id);
    t->FieldByName("FirstN")->SetAsString(n[0]);
    t->FieldByName("LastN")->SetAsString(n[1]);
    t->Post();
  }
  t->Close();
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: locate-dialog DIR | --indexed\n");
    return 2;
  }
  Application->Initialize();
  try {
    const bool indexed = std::string(argv[1]) == "--indexed";
    auto table = std::make_unique<TvxTable>(nullptr);
    table->SetDatabaseName(indexed ? MakeIndexedGuests() : std::string(argv[1]));
    table->SetTableName("GuestLst.db");
    if (indexed) table->SetIndexName("ByLastName");
    table->Open();
    auto source = std::make_unique<TvxDataSource>(nullptr);
    source->SetDataSet(table.get());
    auto locate = std::make_unique<TvxLocateDialog>(nullptr);
    locate->SetDataSource(source.get());
    locate->SetSearchField("LastN");
    while (locate->Execute()) {
      std::printf("found: %s %s (%s: %s)\n", table->FieldByName("FirstN")->AsString().c_str(),
                  table->FieldByName("LastN")->AsString().c_str(), locate->SearchField().c_str(),
                  locate->FieldValue().c_str());
      std::fflush(stdout);
    }
    std::printf("cancelled\n");
    table->Close();
    Session().DropConnections();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "locate-dialog: %s\n", e.what());
    return 1;
  }
  return 0;
}
