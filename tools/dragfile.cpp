// Drags one local file as a file manager does, for scripts/realdisplay-test, which has no file manager to
// drag from: a small window at the screen's top left shows the file's name, a press of the left button on
// it starts the drag, and the drag ends where the button is let go (xdotool moves the pointer and lets go).
// Prints the action the drop target took ("copy", or "ignore" when nothing took the file), then runs on
// until it is ended: the target fetches the file's name from it once the button is let go.
//
// Usage: drag_file FILE
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

class DragSource : public QLabel
{
public:
    explicit DragSource(const QString &path) : QLabel(QFileInfo(path).fileName()), m_path(path)
    {
        setWindowTitle(QStringLiteral("drag_file"));
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(m_path)});
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction     ? "copy"
                            : action == Qt::IgnoreAction ? "ignore"
                                                         : "other");
        std::fflush(stdout);
        // The target fetches the file's name from this process after the drop: it runs on until ended.
    }

private:
    const QString m_path;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drag_file FILE\n");
        return 2;
    }
    DragSource source(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    source.setGeometry(0, 0, 160, 60);
    source.show();
    return app.exec();
}
