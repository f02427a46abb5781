// The sheet settings model: scale, resolution, sheet-size mode, the corner of
// the next sheet and everything derived from them.
//
// The model is the state; the main window mirrors it. Every change of a text
// or flag is reported to the observer, so the window can copy it into its
// control, and the window hands every edit of the operator back through the
// setters. Setting a text to the value it holds is no change and reports
// nothing, so the round trip ends there.
//
// Changing Dx or Dy (through SetDx/SetDy or any operation) runs ApplyExtentX
// or ApplyExtentY at once, nested, exactly as an edit by the operator does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace planset {

enum class SheetField {
  kX,
  kY,
  kDx,
  kDy,
  kXDpi,
  kYDpi,
  kSizeCaption,
  kSizeTooltip,
  kScaleChoice,
  kResolutionChoice,  // the option buttons M1..M4, Dpi200..Dpi800
  kArbitrarySize,     // editability of the boxes, VS3/VS4
};

class SheetSettings {
 public:
  using Observer = std::function<void(SheetField)>;

  SheetSettings();

  // The observer is called after each change, possibly nested inside an
  // operation. Pass an empty function to detach.
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // Texts of the main window's boxes and labels (UTF-8; digits in practice).
  const std::string& X() const { return x_; }
  const std::string& Y() const { return y_; }
  const std::string& Dx() const { return dx_; }
  const std::string& Dy() const { return dy_; }
  const std::string& XDpi() const { return xDpi_; }
  const std::string& YDpi() const { return yDpi_; }
  void SetX(std::string text);
  void SetY(std::string text);
  void SetDx(std::string text);  // runs ApplyExtentX when the text changes
  void SetDy(std::string text);  // runs ApplyExtentY when the text changes
  // The same from numbers, written as the boxes show them (NumberText).
  void SetCorner(double x, double y);
  void SetExtentX(double dx);
  void SetExtentY(double dy);

  // Operations. Each needs nothing but the state it is called on, fails in
  // no way (a value it does not know is ignored) and reports every text or
  // flag it changes to the observer.
  //
  // XDpi and YDpi become PixelCount of Dx and Dy.
  void RecountPixels();
  // X and Y are moved towards zero onto the grid of Dx and Dy (the integer
  // part of corner / extent, times the extent); an axis whose corner or
  // extent does not round into 32 bits, or whose extent rounds to 0, stays.
  void SnapCorner();
  // 500, 1000, 2000 or 5000 (others ignored): the scale's sheet metres,
  // size divisor, grid step and caption; Dx and Dy its standard extent,
  // XDpi and YDpi recounted, the corner snapped (every scale snaps) and the
  // scale text for the settings file.
  void SelectScale(int denominator);
  // 200, 300, 600 or 800 (others ignored, and every value while loading):
  // the sheet's pixels, XDpi and YDpi recounted, the resolution text.
  void SelectResolution(int dpi);
  // On: the arbitrary-size caption and tooltip (Dx and Dy stay). Off: the
  // standard caption and tooltip, Dx and Dy the standard extent, the corner
  // snapped. Either way XDpi and YDpi recounted.
  void SetArbitrarySize(bool on);
  // Dx (ApplyExtentX) or Dy (ApplyExtentY) not above 0 becomes the grid step;
  // then its pixel count is recounted.
  void ApplyExtentX();
  void ApplyExtentY();
  // Pixels across an extent: floor(sheetPixels / sheetMetres * E / sizeDivisor)
  // as text; "0" while no scale is applied.
  std::string PixelCount(std::string_view extent) const;

  // The option buttons. A click on an option runs its operation; choosing
  // an option from code (start-up) runs it only when the choice changes.
  int chosenScale() const { return chosenScale_; }
  int chosenResolution() const { return chosenResolution_; }
  void ClickScale(int denominator);
  void ClickResolution(int dpi);
  void ChooseScaleOption(int denominator);
  void ChooseResolutionOption(int dpi);

  // Start-up (settings file) access.
  void SetLoading(bool on) { loading_ = on; }
  void SetSheetPixels(int16_t pixels) { sheetPixels_ = pixels; }
  void SetScaleText(std::string text) { scaleText_ = std::move(text); }
  void SetDpiText(std::string text) { dpiText_ = std::move(text); }
  // The stored 1:2 000 while its option is already chosen: standard extents
  // of that scale, its grid step and caption, no snapping.
  void ApplyStoredTwoThousand();
  void SetSizeTooltip(std::string text);

  // Fields. scaleText and dpiText are what the settings file stores
  // (Windows-1251 bytes as read; digits when chosen).
  const std::string& scaleText() const { return scaleText_; }
  const std::string& dpiText() const { return dpiText_; }
  int16_t sheetPixels() const { return sheetPixels_; }
  int16_t sheetMetres() const { return sheetMetres_; }
  float sizeDivisor() const { return sizeDivisor_; }
  int16_t gridStep() const { return gridStep_; }
  bool is40x40() const { return is40x40_; }
  bool arbitrarySize() const { return arbitrarySize_; }
  bool loading() const { return loading_; }
  const std::string& sizeCaption() const { return sizeCaption_; }
  const std::string& sizeTooltip() const { return sizeTooltip_; }

 private:
  void Notify(SheetField f) {
    if (observer_) observer_(f);
  }
  bool SetText(std::string& field, std::string text, SheetField f);
  void SetCaption(std::string text);
  void RestoreStandardExtents();

  Observer observer_;
  std::string x_, y_, dx_, dy_, xDpi_, yDpi_;
  std::string scaleText_, dpiText_;
  int16_t sheetPixels_ = 0;
  int16_t sheetMetres_ = 0;
  float sizeDivisor_ = 1;
  int16_t gridStep_ = 0;
  bool is40x40_ = false;
  bool arbitrarySize_ = false;
  bool loading_ = false;
  std::string sizeCaption_;
  std::string sizeTooltip_;
  int chosenScale_ = 2000;
  int chosenResolution_ = 600;
};

// The pixels across 50 cm of paper for a resolution: 3937, 5906, 11811 or
// 15748 for 200, 300, 600 or 800 dpi; 0 for any other value.
int16_t SheetPixelsFor(int dpi);

// The corner one sheet further up, as the upper arrow of VS1 or VS2 moves it:
// its number plus `step`, written with NumberText.
std::string CornerStepUp(std::string_view corner, double step);

}  // namespace planset
