// The data-aware image.
#include <cstring>

#include "Clipbrd.h"
#include "DBCtrls.h"
#include "Fields.h"
#include "Scope.h"
#include "Streams.h"

namespace fw {

namespace {

// The header in front of the picture in a graphic field.
constexpr std::size_t kHeaderSize = 8;

// Accepts bytes only when they are at least the header long, the first two little-endian 16-bit
// words hold 1 and 0x0100, and the 32-bit little-endian length in bytes 4 to 7 equals what follows
// the header. A 100-byte picture stored as 108 bytes passes with a length of 100.
bool HasGraphicHeader(const std::string& bytes) {
  if (bytes.size() < kHeaderSize) return false;
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  std::uint32_t size = 0;
  // Reads from byte 7 down, so byte 4 ends up lowest: bytes 64 00 00 00 give 100.
  for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(bytes[4 + static_cast<std::size_t>(i)]);
  return u16(0) == 1 && u16(2) == 0x0100 && size == bytes.size() - kHeaderSize;
}

// Builds the header that HasGraphicHeader accepts: setting byte 3 to 1 makes the second word
// 0x0100, and the length goes low byte first into bytes 4 to 7.
std::string GraphicHeader(std::size_t size) {
  std::string h(kHeaderSize, '\0');
  h[0] = 1;
  h[3] = 1;
  for (std::size_t i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return h;
}

}  // namespace

FW_PUBLISH(TDBImage) {
  c.Property("BorderStyle", &TDBImage::BorderStyle, &TDBImage::SetBorderStyle).Default(bsSingle);
  c.Property("Center", &TDBImage::Center, &TDBImage::SetCenter).Default(true);
  c.Property("DataField", &TDBImage::DataField, &TDBImage::SetDataField);
  c.Property("DataSource", &TDBImage::DataSource, &TDBImage::SetDataSource);
  c.Property("ReadOnly", &TDBImage::ReadOnly, &TDBImage::SetReadOnly).Default(false);
  c.Property("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch).Default(false);
}

TDBImage::TDBImage(TComponent* AOwner)
    : TFieldControl(AOwner), picture_(std::make_unique<TPicture>()) {
  SetControlStyle({csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable});
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, 105, 105);
  // Every change of the picture, loads from the field included, comes through PictureChanged;
  // loading_ tells the two apart.
  picture_->OnChange = [this](TObject*) { PictureChanged(); };
  dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
  dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBImage::~TDBImage() = default;

void TDBImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  Invalidate();
}

void TDBImage::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  Invalidate();
}

void TDBImage::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  // CreateParams reads the border only when the window is made, so the window is made again.
  RecreateWnd();
}

void TDBImage::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
}

void TDBImage::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(client);
  TGraphic* g = picture_->Graphic();
  if (!g || g->Empty()) return;
  // Centring halves the leftover space: a client 105 wide and a 45-wide graphic draw at x 30.
  if (stretch_) c->StretchDraw(client, g);
  else if (center_) c->Draw((client.Width() - g->Width()) / 2, (client.Height() - g->Height()) / 2, g);
  else c->Draw(0, 0, g);
}

void TDBImage::DataChange() {
  {
    // While loading_ is true, PictureChanged does not flag the record as modified, so showing a
    // record never starts an edit. The scope puts loading_ back even when loading throws.
    TRestoreScope loading(loading_, true);
    picture_->Assign(nullptr);
    TField* f = Field();
    if (f && f->IsBlob() && !f->IsNull()) {
      std::string bytes = f->AsString();
      // Fields that carry the graphic header have it skipped; any other blob goes to the bitmap
      // whole.
      std::size_t skip = HasGraphicHeader(bytes) ? kHeaderSize : 0;
      try {
        picture_->Bitmap()->LoadFromMemory(bytes.data() + skip, bytes.size() - skip);
      } catch (const EInvalidGraphic&) {
        // What is not a picture shows nothing, and the record can still be moved on from.
        picture_->Assign(nullptr);
      }
    }
  }
  // After the scope, the shown picture matches the field again.
  modified_ = false;
  Invalidate();
}

void TDBImage::UpdateData() {
  TField* f = Field();
  if (!f) return;
  TGraphic* g = picture_->Graphic();
  // An empty picture clears the field rather than storing an empty bitmap.
  if (!g || g->Empty()) {
    f->Clear();
    return;
  }
  TStringStream bmp;
  picture_->Bitmap()->SaveToStream(bmp);
  std::string bytes = bmp.DataString();
  // Only ftGraphic fields get the header, matching the skip in DataChange, so a stored picture
  // reads back the same.
  if (f->DataType() == ftGraphic) bytes = GraphicHeader(bytes.size()) + bytes;
  f->SetAsString(bytes);
}

void TDBImage::PictureChanged() {
  if (!loading_) {
    modified_ = true;
    // Tells the data link that the record changed; the link later asks UpdateData to write the
    // picture.
    dataLink_->Modified();
  }
  Invalidate();
}

void TDBImage::CopyToClipboard() {
  TGraphic* g = picture_->Graphic();
  if (g && !g->Empty()) Clipboard()->Assign(picture_.get());
}

void TDBImage::CutToClipboard() {
  TGraphic* g = picture_->Graphic();
  // Cuts only when the dataset can enter edit mode. Clearing the picture then goes through
  // PictureChanged and marks the record modified.
  if (!g || g->Empty() || !dataLink_->Edit()) return;
  CopyToClipboard();
  picture_->Assign(nullptr);
}

void TDBImage::PasteFromClipboard() {
  // Pastes only bitmaps, and only after the dataset enters edit mode.
  if (!Clipboard()->HasFormat(CF_BITMAP) || !dataLink_->Edit()) return;
  picture_->Assign(Clipboard());
}

void TDBImage::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Ctrl+Ins copies, Shift+Ins pastes and Shift+Del cuts.
  if (Key == VK_INSERT && Shift.Contains(ssCtrl)) CopyToClipboard();
  else if (Key == VK_INSERT && Shift.Contains(ssShift)) PasteFromClipboard();
  else if (Key == VK_DELETE && Shift.Contains(ssShift)) CutToClipboard();
}

void TDBImage::KeyPress(TChar& Key) {
  TCustomControl::KeyPress(Key);
  // These are the control characters of Ctrl+C, Ctrl+V, Ctrl+X and Esc. Handled keys are zeroed so
  // nothing else acts on them, and other keys return untouched.
  switch (Key) {
    case 3: CopyToClipboard(); break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    case 27: dataLink_->Reset(); break;
    default: return;
  }
  Key = 0;
}

void TDBImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Takes the focus before the base handler, so keys typed after a click reach this control.
  if (TabStop() && CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

}  // namespace fw
