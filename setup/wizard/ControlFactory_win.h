// Making a window's controls from a design table: the kinds of control the
// setup's window uses, the three drawn by the program itself (page panel,
// bevel, image), and the fonts they share.
#pragma once

#include "KeyboardRules.h" // TPage
#include "WinHandles.h"

#include <windows.h>

#include <map>
#include <tuple>
#include <vector>

namespace zelvona {

class TDriveComboBox;

enum class TKind { Bevel, Label, Image, Panel, Button, CheckBox, Drives, RichEdit, Progress };

enum : unsigned {
    Visible = 1u << 0,
    Disabled = 1u << 1,
    InitiallyChecked = 1u << 2,
    AutoSize = 1u << 3,
    WordWrap = 1u << 4,
    Transparent = 1u << 5,
    Bold = 1u << 6,
    Italic = 1u << 7,
    TopEdge = 1u << 8,  // bevel: only its top edge
    LeftEdge = 1u << 9, // bevel: only its left edge
    NoTabStop = 1u << 10,
};

// One control of a design, in 96-dpi units.
struct ControlDesign {
    const char* name;
    TKind kind;
    TPage page;
    int left, top, width, height;
    const wchar_t* text;
    int fontPx; // 0: no font of its own
    unsigned flags;
    int tabOrder; // -1: none
};

// Verdana in the sizes and styles a design asks for, each made once and
// kept until the set goes: after the window, whose controls use them.
class FontSet {
public:
    explicit FontSet(int dpi = 96) : dpi_(dpi) {}
    void SetDpi(int dpi) { dpi_ = dpi; }
    HFONT Get(int px, bool bold, bool italic);

private:
    int dpi_;
    std::map<std::tuple<int, bool, bool>, UniqueFont> fonts_;
};

// Where and how one control is made.
struct ControlSite {
    HWND parent = nullptr;
    int id = 0;
    int dpi = 96;
    HFONT font = nullptr;          // null: the parent's
    const wchar_t* text = nullptr; // the caption (may differ from the design's)
    const wchar_t* richEditClass = nullptr;
    HBITMAP picture = nullptr;        // an image's bitmap, a button's picture
    TDriveComboBox* drives = nullptr; // the one drive selector
};

// Registers the program-drawn control classes; once per process is enough.
void RegisterControlClasses(HINSTANCE instance);

// Makes the control, sets its font and, for auto-size labels, its size.
// Raises an error naming the control when the system refuses it.
HWND CreateDesignedControl(const ControlDesign& design, const ControlSite& site);

// Auto-size labels take the size of their text with their font.
void FitLabelToText(HWND label);

bool IsPushButton(HWND hwnd);

} // namespace zelvona
