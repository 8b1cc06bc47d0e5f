// SPDX-License-Identifier: Apache-2.0
// Stands in for a file manager in the end-to-end tests: a small window that
// starts dragging the files and folders named on its command line (as a
// text/uri-list) as soon as the mouse is pressed on it. It prints the action
// a target under the pointer offers to take (so that the test drops only
// once the target has answered), and the drop action the target chose, then
// stays a while: the target may still ask for the dropped data after the
// drag has ended.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace
{
class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("Drag Source"));
        setStyleSheet(QStringLiteral("background: #4a7fb5;"));
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction offered) {
            std::printf("target offers action %d\n", int(offered));
            std::fflush(stdout);
        });
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drop action %d\n", int(action));
        std::fflush(stdout);
        QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
    }

private:
    QList<QUrl> m_urls;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QCoreApplication::arguments().mid(1))
        urls << QUrl::fromLocalFile(path);
    if (urls.isEmpty()) {
        std::fputs("Usage: xdnd_source PATH...\n", stderr);
        return 2;
    }
    DragSource window(urls);
    window.setGeometry(0, 0, 120, 120);
    window.show();
    return app.exec();
}
