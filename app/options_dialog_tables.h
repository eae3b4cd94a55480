// Values and captions the options dialog's files share.
#pragma once

namespace zk::options {

inline constexpr int IntFreqValues[] = { 50000, 48828, 60000, 100000, 200000, 48000 };
inline constexpr int ChipFreqValues[] = { 1773400, 1750000, 2000000, 1000000, 3500000, 1520640, 1611062,
    1706861, 1808356, 1915886, 2029811, 2150510, 2278386, 2413866, 2557401, 2709472, 2870586, 3041280 };
inline constexpr int SampleRates[] = { 11025, 22050, 44100, 48000, 88200, 96000 };
inline constexpr int ManualIntItem = 6;
inline constexpr int ManualChipItem = 18;

// The eight colour labels: caption, object name, the colour each edits, and
// the colours it is drawn with (background, text).
struct ColorLabelDef {
    const char* caption;
    const char* name;
    int edits, background, text;
};
inline constexpr ColorLabelDef ColorLabels[8] = {
    { "Background", "TrkClBkLabel", 0, 0, 1 },
    { "Text", "TrkClTxtLabel", 1, 0, 1 },
    { "Sel Backgr.", "TrkClSelBkLabel", 2, 2, 3 },
    { "Sel. Text", "TrkClSelTxtLabel", 3, 2, 3 },
    { "Highlight Background", "TrkClHlBkLabel", 4, 4, 1 },
    { "Outside bg", "AltTrkClBkLabel", 5, 5, 6 },
    { "Outside text", "AltTrkClTxtLabel", 6, 5, 6 },
    { "Outside highlight", "AltTrkClHlBkLabel", 7, 7, 6 },
};

inline constexpr const char* MessageCaption = "Zelvik Tracker II";
} // namespace zk::options
