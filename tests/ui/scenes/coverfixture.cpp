// A stand-in for the program's cover provider "title" in the scene tests: a
// web address under https://covers.test/ names a picture of the resources
// (https://covers.test/icons/book.svg is :/icons/book.svg); any other address
// gives the placeholder, as an unreachable host does with the real provider.

#include "scenetestfixtures.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>

namespace
{

class StandInCovers final : public QQuickImageProvider
{
public:
    StandInCovers() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString& id, QSize* size, const QSize&) override
    {
        const QUrl address(id);
        QImage image;
        if (address.host() == QLatin1String("covers.test"))
            image.load(QLatin1Char(':') + address.path());
        if (image.isNull())
            image.load(QStringLiteral(":/icons/book.svg"));
        if (size)
            *size = image.size();
        return image;
    }
};

[[maybe_unused]] const bool registered = SceneTestFixtures::add("coverFixture", [](QObject* parent) -> QObject* {
    if (auto* engine = qobject_cast<QQmlEngine*>(parent))
        engine->addImageProvider(QStringLiteral("title"), new StandInCovers);
    return new QObject(parent);
});

} // namespace
