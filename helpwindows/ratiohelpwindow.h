#pragma once

#include "helpwindows/docwindow.h"

// Explains the SDs and SEMs of ratios, products, sums and differences: the formula2 picture and its text.
class RatioHelpWindow : public DocWindow
{
    Q_OBJECT

public:
    RatioHelpWindow();
};
