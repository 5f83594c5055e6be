// What the library's walk tools share: tables made in a new folder and filled
// from rows of texts, and a lookup combo over a table of cities.
#pragma once
#include <stdlib.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Vxdblook.h"
#include "Vxtable.h"

namespace tools {

struct TWalkField {
  const char* Name;
  fw::TFieldType Type;
  int Size = 0;
};

// A new folder under /tmp named after the tool; empty when none can be made.
inline std::string NewWalkFolder(const std::string& tool) {
  std::string folder = "/tmp/" + tool + "-XXXXXX";
  return mkdtemp(folder.data()) ? folder : std::string();
}

// A table in dir, not yet created: fields in order, keyed on the first.
inline vx::TvxTable* NewWalkTable(fw::TComponent* owner, const std::string& dir, const char* name,
                                  std::initializer_list<TWalkField> fields) {
  auto* t = new vx::TvxTable(owner);
  t->SetDatabaseName(dir);
  t->SetTableName(name);
  bool key = true;
  for (const TWalkField& f : fields) {
    t->FieldDefs()->Add(f.Name, f.Type, f.Size, key);
    key = false;
  }
  t->IndexDefs()->Add("", fields.begin()->Name, {fw::ixPrimary});
  return t;
}

// A record a row, its texts in the order of the table's fields; the table is
// left on its first record.
inline void AppendRows(vx::TvxTable* t, const std::vector<std::vector<std::string>>& rows) {
  for (const auto& row : rows) {
    t->Append();
    for (std::size_t i = 0; i < row.size(); ++i) t->Fields(static_cast<int>(i))->SetAsString(row[i]);
    t->Post();
  }
  t->First();
}

// A lookup combo on form over cities, with titles and column lines; columns
// are the combo's Selected lines.
inline vx::TvxDBLookupCombo* NewCityLookup(fw::TForm* form, vx::TvxTable* cities,
                                           std::initializer_list<const char*> columns, const char* lookupField) {
  auto* city = new vx::TvxDBLookupCombo(form);
  city->SetParent(form);
  city->Loaded();
  city->SetOptions({vx::loTitles, vx::loColLines});
  city->SetUseTFields(false);
  for (const char* c : columns) city->Selected()->Add(c);
  city->SetLookupTable(cities);
  city->SetLookupField(lookupField);
  return city;
}

}  // namespace tools
