#include "settings/PreferenceColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct TSystemColor {
    int Index;
    QPalette::ColorRole Role;
};

// The windowing system's colour indices that have a palette role here.
const TSystemColor kSystemColors[] = {
    {4, QPalette::Window},            // menu
    {5, QPalette::Base},              // window
    {7, QPalette::WindowText},        // menu text
    {8, QPalette::Text},              // window text
    {12, QPalette::Dark},             // application work space
    {13, QPalette::Highlight},        // highlight
    {14, QPalette::HighlightedText},  // highlighted text
    {15, QPalette::Button},           // button face
    {16, QPalette::Dark},             // button shadow
    {17, QPalette::PlaceholderText},  // grey text
    {18, QPalette::ButtonText},       // button text
    {20, QPalette::Light},            // button highlight
    {21, QPalette::Shadow},           // dark 3D shadow
    {22, QPalette::Midlight},         // 3D light
    {23, QPalette::ToolTipText},      // info text
    {24, QPalette::ToolTipBase},      // info background
    {26, QPalette::Link},             // hot light
    {29, QPalette::Highlight},        // menu highlight
    {30, QPalette::Window},           // menu bar
};

}  // namespace

QColor PreferenceColor(TColor color) {
    if (qint32(color) >= 0) return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
    const int index = int(quint32(color) & 0xFF);
    QPalette::ColorRole role = QPalette::Window;
    for (const TSystemColor& system : kSystemColors)
        if (system.Index == index) role = system.Role;
    return QGuiApplication::palette().color(QPalette::Active, role);
}
