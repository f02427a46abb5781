/*
 * Keeps the sheet's texts and derived pixel counts in step while the operator or start-up code
 * changes one of them. Texts shown in the window are written through SetText, which reports only a
 * real change to the observer, and a changed extent recounts its pixels at once. Scale and
 * resolution figures come from the tables of sheet_grid.h, and a value without a row there is
 * ignored. Counts come out as "0" until the sheet's metres are set.
 */
#include "registration/sheet_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/numbers.h"
#include "registration/sheet_grid.h"

namespace planset {
namespace {

using ScaleRow = SheetScale;

const ScaleRow* FindScale(int denominator) {
  for (const auto& row : kSheetScales) {
    if (row.denominator == denominator) return &row;
  }
  return nullptr;
}

// Rounds half to even; false when the result does not fit 32 bits.
bool RoundToInt32(double v, int64_t& out) {
  // NaN would slip past the range test below, as both its comparisons are false, and converting it
  // to an integer is undefined.
  if (!std::isfinite(v)) return false;
  double r = std::nearbyint(v);  // the default rounding mode is to nearest even
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int64_t>(r);
  return true;
}

// One axis of SnapCorner: the corner text moved down onto the grid of d.
bool SnapAxis(const std::string& corner, const std::string& extent, std::string& out) {
  double d = ReadNumber(extent);
  int64_t n = 0, m = 0;
  // An extent of 0.4, or of 0.5 under half to even, rounds to 0 and is refused before the
  // division. The 64-bit operands keep -2147483648 / -1 from overflowing.
  if (!RoundToInt32(ReadNumber(corner), n) || !RoundToInt32(d, m) || m == 0) return false;
  // Corner 1234 on extent 500 gives 2 and so 1000; -1234 gives -2 and so -1000.
  int64_t t = n / m;  // C++ integer division cuts towards zero
  out = NumberText(static_cast<double>(t) * d);
  return true;
}

}  // namespace

int16_t SheetPixelsFor(int dpi) {
  for (const SheetResolution& r : kSheetResolutions) {
    if (r.dpi == dpi) return r.sheetPixels;
  }
  return 0;
}

SheetSettings::SheetSettings() : sizeCaption_("Размер  50х50см.") {}

// The field holds its new text before the observer runs, so an observer that hands the same text
// back through a setter meets the equality test and the exchange ends. The result tells SetDx and
// SetDy whether a recount is due.
bool SheetSettings::SetText(std::string& field, std::string text, SheetField f) {
  if (field == text) return false;
  field = std::move(text);
  Notify(f);
  return true;
}

void SheetSettings::SetX(std::string text) { SetText(x_, std::move(text), SheetField::kX); }
void SheetSettings::SetY(std::string text) { SetText(y_, std::move(text), SheetField::kY); }

void SheetSettings::SetDx(std::string text) {
  if (SetText(dx_, std::move(text), SheetField::kDx)) ApplyExtentX();
}

void SheetSettings::SetDy(std::string text) {
  if (SetText(dy_, std::move(text), SheetField::kDy)) ApplyExtentY();
}

void SheetSettings::SetCorner(double x, double y) {
  SetX(NumberText(x));
  SetY(NumberText(y));
}

void SheetSettings::SetExtentX(double dx) { SetDx(NumberText(dx)); }

void SheetSettings::SetExtentY(double dy) { SetDy(NumberText(dy)); }

void SheetSettings::SetCaption(std::string text) {
  SetText(sizeCaption_, std::move(text), SheetField::kSizeCaption);
}

void SheetSettings::SetSizeTooltip(std::string text) {
  SetText(sizeTooltip_, std::move(text), SheetField::kSizeTooltip);
}

// At 1:5000 and 600 dpi an extent of 2000 gives 11811 / 2000 * 2000 / 1.25 = 9448.8, cut to 9448.
std::string SheetSettings::PixelCount(std::string_view extent) const {
  if (sheetMetres_ == 0 || sizeDivisor_ == 0) return "0";
  double q = static_cast<double>(sheetPixels_) / static_cast<double>(sheetMetres_) *
             ReadNumber(extent) / static_cast<double>(sizeDivisor_);
  return NumberText(std::floor(q));
}

void SheetSettings::RecountPixels() {
  SetText(xDpi_, PixelCount(dx_), SheetField::kXDpi);
  SetText(yDpi_, PixelCount(dy_), SheetField::kYDpi);
}

void SheetSettings::SnapCorner() {
  std::string snapped;
  if (SnapAxis(x_, dx_, snapped)) SetX(snapped);
  if (SnapAxis(y_, dy_, snapped)) SetY(snapped);
}

void SheetSettings::RestoreStandardExtents() {
  SetDx(IntText(sheetMetres_));
  SetDy(IntText(sheetMetres_));
}

void SheetSettings::SelectScale(int denominator) {
  const ScaleRow* row = FindScale(denominator);
  if (row == nullptr) return;
  if (chosenScale_ != denominator) {
    chosenScale_ = denominator;
    Notify(SheetField::kScaleChoice);
  }
  // Divisor, grid step and metres must be in place before the extents are restored, because SetDx
  // and SetDy recount with them at once.
  sizeDivisor_ = row->sizeDivisor;
  is40x40_ = row->is40x40;
  SetCaption(row->caption);
  gridStep_ = row->gridStep;
  sheetMetres_ = row->sheetMetres;
  RestoreStandardExtents();
  // Needed even after the extents: when Dx already holds the standard text its setter does
  // nothing, and the old count would outlive a new divisor or sheet size.
  RecountPixels();
  if (row->snap) SnapCorner();
  scaleText_ = row->text;
}

void SheetSettings::ApplyStoredTwoThousand() {
  sheetMetres_ = 1000;
  RestoreStandardExtents();
  gridStep_ = 200;
  SetCaption("Размер 50х50см.");
}

void SheetSettings::SelectResolution(int dpi) {
  if (loading_) return;
  int16_t pixels = SheetPixelsFor(dpi);
  if (pixels == 0) return;
  sheetPixels_ = pixels;
  RecountPixels();
  dpiText_ = IntText(dpi);
}

void SheetSettings::ClickScale(int denominator) { SelectScale(denominator); }

// While loading, the choice is still recorded and reported, but SelectResolution returns before
// touching the pixels or the text.
void SheetSettings::ClickResolution(int dpi) {
  if (SheetPixelsFor(dpi) == 0) return;
  if (chosenResolution_ != dpi) {
    chosenResolution_ = dpi;
    Notify(SheetField::kResolutionChoice);
  }
  SelectResolution(dpi);
}

void SheetSettings::ChooseScaleOption(int denominator) {
  if (FindScale(denominator) == nullptr || chosenScale_ == denominator) return;
  ClickScale(denominator);
}

void SheetSettings::ChooseResolutionOption(int dpi) {
  if (SheetPixelsFor(dpi) == 0 || chosenResolution_ == dpi) return;
  ClickResolution(dpi);
}

void SheetSettings::SetArbitrarySize(bool on) {
  if (arbitrarySize_ != on) {
    arbitrarySize_ = on;
    Notify(SheetField::kArbitrarySize);
  }
  if (on) {
    SetCaption("Произвольный размер");
    SetSizeTooltip("Установка  границ планшетов. ");
  } else {
    SetCaption(is40x40_ ? "Размер  40х40см." : "Размер 50х50см.");
    SetSizeTooltip("Снять ограничения. ");
    // The extents come back first because SnapCorner takes them as its grid.
    RestoreStandardExtents();
    SnapCorner();
  }
  RecountPixels();
}

void SheetSettings::ApplyExtentX() {
  // SetDx runs this method again when the text changes. The nesting ends even with a grid step of
  // 0, since writing "0" over "0" is no change.
  if (ReadNumber(dx_) <= 0) SetDx(IntText(gridStep_));
  SetText(xDpi_, PixelCount(dx_), SheetField::kXDpi);
}

void SheetSettings::ApplyExtentY() {
  if (ReadNumber(dy_) <= 0) SetDy(IntText(gridStep_));
  SetText(yDpi_, PixelCount(dy_), SheetField::kYDpi);
}

std::string CornerStepUp(std::string_view corner, double step) {
  return NumberText(ReadNumber(corner) + step);
}

}  // namespace planset
