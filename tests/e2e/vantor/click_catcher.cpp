// A plain window that writes every mouse press it gets to a file: put below the clock face to
// see whether a click on the face falls through to it.
//   e2e_click_catcher X Y W H LOGFILE
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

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
    if (argc != 6) {
        std::fprintf(stderr, "usage: e2e_click_catcher X Y W H LOGFILE\n");
        return 2;
    }
    Catcher w(QString::fromLocal8Bit(argv[5]));
    w.setFlags(Qt::Window | Qt::FramelessWindowHint);
    w.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    w.setTitle("e2e-click-catcher");
    w.show();
    return app.exec();
}
