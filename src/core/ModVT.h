// The shared module: all state that more than one window uses. One instance
// for the whole run; every window and every module routine reads and writes
// these variables directly. ResetState() gives them their start values (used
// by start-up and by tests).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pixels/numbers.h"
#include "pixels/single_array.h"

namespace vt {

constexpr int kSlotCount = 10;

namespace ModVT {

// --- open-image list -------------------------------------------------------
inline Integer OpenImageCount = 0;
inline Integer CurrentSlot = 0;
inline std::string CurrentImageName;
inline std::array<std::string, kSlotCount> SlotNames;
inline std::array<Integer, kSlotCount> SlotPixelType{};
inline std::array<std::string, kSlotCount> SlotFileSizes;
inline std::array<std::vector<std::string>, kSlotCount> SlotHeaders;
inline std::array<SingleArray2D, kSlotCount> SlotData;

// --- pixel block of the bitmap being worked on -----------------------------
// Sizes and offsets are kept in exact 64-bit integers (a Single stops being
// exact above 2^24); width and height stay Single as they are whole numbers
// up to 32767 and the windows compute with them.
inline std::vector<uint8_t> PixelBytes;
inline Single ImageWidth = 0;
inline Single ImageHeight = 0;
inline Long RowStride = 0;
inline int64_t PixelDataOffset = 0;
inline int64_t BmpFileSize = 0;
inline int64_t PixelDataSize = 0;
inline Single AspectRatio = 1;
inline std::array<uint8_t, 4> LongBytes{};
inline std::vector<uint8_t> SourcePixelBytes;
inline Single BitsPerPixel = 0;
inline Single BmpInfoHeaderSize = 0;

// --- full-depth data -------------------------------------------------------
inline SingleArray2D ImageData;
inline Single DataMin = 0;
inline Single DataMax = 0;
inline Single DisplayScale = 0;
inline Integer PixelType = 0;

// --- FITS ------------------------------------------------------------------
inline std::vector<std::string> FitsHeaderCards;
inline Integer FitsCardCount = 0;
inline bool FitsHeaderValid = false;
inline std::string FitsComment;
inline std::string OriginalFilesText;
inline std::string FitsFileSizeText;
inline std::vector<uint8_t> FitsDataBuffer;
inline std::array<Integer, 8> BitValue{};
inline std::array<std::string, 256> ByteBits;

// --- settings values -------------------------------------------------------
inline std::string DefaultDir;
inline std::string SaveDir;
inline Integer FileTypeIndex = 0;
inline Integer MagMode = 0;
inline Integer RasterCycles = 0;
inline Integer PseudoColorScheme = 0;

// --- tool parameters -------------------------------------------------------
inline Single ScaleExponent = 1.0f;
inline Single DeconvRadius = 3.0f;
inline Integer DeconvMode = -1;
inline Integer AutoAdjustRadius = 5;
inline Integer AutoAdjustThreshold = 10;
inline bool AutoAdjustOn = false;
inline bool DeconvCancel = false;
inline Integer DeconvRowCount = 0;

// --- reader state ----------------------------------------------------------
inline std::string OpenFilePath;
inline std::string CurrentFileTitle;
inline bool OpenFailed = false;
// The program's own folder: the data files lie there and are only read.
inline std::string AppPath;
// The per-user working folder that holds the working files (see workfiles.h).
inline std::string WorkPath;

// --- window position (twips) -----------------------------------------------
inline Single WindowLeft = 0;
inline Single WindowTop = 0;

// --- result state ----------------------------------------------------------
inline bool ResultPending = false;
inline bool KeepWorkFiles = true;

// --- histogram arrays ------------------------------------------------------
// Counts are exact integers held in doubles: a Single stops counting at 2^24.
inline std::array<double, 256> LumHistogram{};
inline std::array<Single, 256> LogHistogram{};
inline Single HistDecades = 0;

// --- print placement -------------------------------------------------------
inline bool PrintScaled = false;
inline Single PrintReduction = 0;
inline Single PrintOffsetX = 0;
inline Single PrintOffsetY = 0;

// --- marked pixel ----------------------------------------------------------
inline Single CursorX = 0;
inline Single CursorY = 0;
inline std::vector<Long> ProfileX;
inline std::vector<Long> ProfileY;

// Every variable back to its start value (zero, false, empty), then the
// start values that Main sets.
void ResetState();

}  // namespace ModVT
}  // namespace vt
