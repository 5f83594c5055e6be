// What every data grid does alike, whichever option set and columns it has:
// the framework's TDBGrid and the library's grids build on these.
#pragma once
#include <functional>
#include <string>

#include "DataSource.h"
#include "Fields.h"
#include "Grids.h"

namespace fw {

// The cell grid's options that a data grid's line, sizing, tab, row-select
// and editing options stand for; each grid adds what its own set has more.
template <class TOption>
TGridOptions DataGridCellOptions(TFlags<TOption> Options) {
  TGridOptions g;
  if (Options.Contains(TOption::dgColLines)) g += TGridOptions{goFixedVertLine, goVertLine};
  if (Options.Contains(TOption::dgRowLines)) g += TGridOptions{goFixedHorzLine, goHorzLine};
  if (Options.Contains(TOption::dgColumnResize)) g += TGridOptions{goColSizing, goColMoving};
  if (Options.Contains(TOption::dgTabs)) g.Include(goTabs);
  if (Options.Contains(TOption::dgRowSelect)) g.Include(goRowSelect);
  else if (Options.Contains(TOption::dgEditing)) g.Include(goEditing);
  return g;
}

// The text of a data grid's cell editor, kept between the field and the
// editor; a cell without a field edits nothing.
class TDataGridEditText {
public:
  static std::string Mask(const TField* Field) { return Field ? Field->EditMask() : std::string(); }
  // The field's text becomes the editor's.
  const std::string& Load(const TField* Field);
  void Set(const std::string& Value) { text_ = Value; }
  void Store(TField* Field) const;
  // The field shows other than the editor holds: the editor is stale.
  bool Differs(const TField* Field) const { return Field && Field->Text() != text_; }

private:
  std::string text_;
};

// Points a data grid's link at Source and asks to hear when Source goes;
// false when the link was there already.
bool LinkDataSource(TDataLink* Link, TDataSource* Source, TComponent* Grid);

// A key pressed with Ctrl in a data grid: Up or PgUp and Down or PgDn go to
// the first and last record of the window (WindowCount records), Home and
// End to those of the dataset, Left and Right to the first and last column,
// Del deletes the record and spends the key.
void DataGridCtrlKey(TDataLink* Link, int WindowCount, int LastCol, Word& Key, const std::function<void(int)>& MoveCol,
                     const std::function<void()>& DeleteRecord);

}  // namespace fw
