#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives what the program hands to the system to open, in place of the
// system's opener:
//
//     SystemOpener opener;
//     QDesktopServices::setUrlHandler("file", &opener, "open");
//     ... QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
//     QDesktopServices::unsetUrlHandler("file");
class SystemOpener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
