// A table of guests with blob fields, made in a test's folder: an ID key,
// notes (a memo), a photo (a graphic) and whatever blob fields a test adds,
// one record a note; for the controls and windows that show blobs.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Table.h"

namespace fw::test {

// "Guests.db" in dir, owned by owner, open on its first record; record i
// (from 1) holds notes[i - 1].
inline TTable* MakeNotesTable(TComponent* owner, const std::string& dir, const std::vector<std::string>& notes,
                              std::initializer_list<std::pair<const char*, TFieldType>> moreBlobs = {}) {
  auto* table = new TTable(owner);
  table->SetDatabaseName(dir);
  table->SetTableName("Guests.db");
  table->FieldDefs()->Add("ID", ftInteger, 0, true);
  table->FieldDefs()->Add("Notes", ftMemo);
  table->FieldDefs()->Add("Photo", ftGraphic);
  for (const auto& [name, type] : moreBlobs) table->FieldDefs()->Add(name, type);
  table->IndexDefs()->Add("", "ID", {ixPrimary});
  table->CreateTable();
  table->Open();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    table->Append();
    table->FieldByName("ID")->SetAsInteger(static_cast<int>(i + 1));
    table->FieldByName("Notes")->SetAsString(notes[i]);
    table->Post();
  }
  table->First();
  return table;
}

}  // namespace fw::test
