/*
 * Holds the shared data-grid helpers: editor text loaded from a field and stored back to it,
 * switching a grid's link to a new source, and the Ctrl-key record and column moves.
 */
#include "DataGrid.h"

namespace fw {

const std::string& TDataGridEditText::Load(const TField* Field) {
  text_ = Field ? Field->Text() : std::string();
  return text_;
}

void TDataGridEditText::Store(TField* Field) const {
  if (Field) Field->SetText(text_);
}

bool LinkDataSource(TDataLink* Link, TDataSource* Source, TComponent* Grid) {
  if (Source == Link->DataSource()) return false;
  Link->SetDataSource(Source);
  if (Source) Source->FreeNotification(Grid);
  return true;
}

void DataGridCtrlKey(TDataLink* Link, int WindowCount, int LastCol, Word& Key, const std::function<void(int)>& MoveCol,
                     const std::function<void()>& DeleteRecord) {
  TDataSet* ds = Link->DataSet();
  switch (Key) {
    case VK_UP:
    case VK_PRIOR: ds->MoveBy(-Link->ActiveRecord()); break;
    case VK_DOWN:
    // Example: with WindowCount 10 and the active record at 3, MoveBy(6) lands on window row 9,
    // the last one shown.
    case VK_NEXT: ds->MoveBy(WindowCount - Link->ActiveRecord() - 1); break;
    case VK_HOME: ds->First(); break;
    case VK_END: ds->Last(); break;
    case VK_LEFT: MoveCol(0); break;
    case VK_RIGHT: MoveCol(LastCol); break;
    case VK_DELETE:
      DeleteRecord();
      Key = 0;
      break;
    default: break;
  }
}

}  // namespace fw
