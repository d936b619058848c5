#pragma once

#include "helpwindows/docwindow.h"

// Explains how means and SEMs are combined: a short text above the Formula picture.
class CombHelpWindow : public DocWindow
{
    Q_OBJECT

public:
    CombHelpWindow();
};
