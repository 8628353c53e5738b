// A plain window that writes every mouse press it gets to a file: put below the clock face to
// see whether a click on the face falls through to it, or with "top" above everything there is
// (no window manager, stacked on top at its start), as a dock or a panel would cover a corner.
//   e2e_click_catcher X Y W H LOGFILE [top]
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>
#include <string>

namespace {

class Catcher : public QRasterWindow {
public:
    explicit Catcher(QString log) : log_(std::move(log)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(200, 40, 160));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        QFile f(log_);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write(QByteArray("press ") + QByteArray::number(e->globalPosition().x()) + " "
                    + QByteArray::number(e->globalPosition().y()) + "\n");
    }
    void exposeEvent(QExposeEvent* e) override
    {
        QRasterWindow::exposeEvent(e);
        if (isExposed() && !announced_) {
            announced_ = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }

private:
    QString log_;
    bool announced_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool top = argc == 7 && std::string(argv[6]) == "top";
    if (argc != 6 && !top) {
        std::fprintf(stderr, "usage: e2e_click_catcher X Y W H LOGFILE [top]\n");
        return 2;
    }
    Catcher w(QString::fromLocal8Bit(argv[5]));
    w.setFlags(
        Qt::Window | Qt::FramelessWindowHint
        | (top ? Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    w.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    w.setTitle("e2e-click-catcher");
    w.show();
    return app.exec();
}
