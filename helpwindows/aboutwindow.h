#pragma once

#include "helpwindows/docwindow.h"

#include <QPixmap>

class QPaintEvent;

// 200 x 118 points with the Splash picture as its backdrop; placed as if it were 268 x 157.
class AboutWindow : public DocWindow
{
    Q_OBJECT

public:
    AboutWindow();

    // Null when Splash.jpg could not be loaded; the window then shows its plain background.
    const QPixmap &backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_backdrop;
};
