// The sheet grid in one place: the four scales with their sheets, and the
// four scan resolutions with the pixels across 50 cm of paper. Every list of
// scales or resolutions of the system is these tables.
#pragma once

#include <cstdint>
#include <iterator>

namespace planset {

struct SheetScale {
  int denominator;
  int16_t sheetMetres;  // the side of a standard sheet on the ground
  float sizeDivisor;    // paper side 50 cm divided by this (40 cm at 1:5000)
  int16_t gridStep;     // the corner's step in arbitrary-size mode
  bool is40x40;
  const char* caption;  // the size button's caption
  bool snap;            // the corner is snapped to the grid when chosen
  const char* text;     // as the settings file holds it
};

inline constexpr SheetScale kSheetScales[] = {
    {500, 250, 1.0f, 50, false, "Размер 50х50см.", false, "500"},
    {1000, 500, 1.0f, 100, false, "Размер 50х50см.", true, "1000"},
    {2000, 1000, 1.0f, 200, false, "Размер 50х50см.", true, "2000"},
    {5000, 2000, 1.25f, 500, true, "Размер 40х40см.", true, "5000"},
};

struct SheetResolution {
  int dpi;
  int16_t sheetPixels;  // pixels across 50 cm of paper
  const char* text;     // as the settings file holds it
};

inline constexpr SheetResolution kSheetResolutions[] = {
    {200, 3937, "200"}, {300, 5906, "300"}, {600, 11811, "600"}, {800, 15748, "800"}};

}  // namespace planset
