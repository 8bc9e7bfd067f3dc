// The library's own models for the scene tests of the library views,
// "libraryFixture" in QML: a real library list model in a temporary folder
// and the real sort-and-filter model over it, so that the views hear every
// change as the program's views hear it.

#include "libraryfiltermodel.h"
#include "librarysortfiltermodel.h"
#include "libraryitem.h"
#include "onlinelibrary.h"
#include "scenetestfixtures.h"
#include "testapplicationcontext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace
{

class LibraryFixture final : public QObject
{
    Q_OBJECT

public:
    explicit LibraryFixture(QObject* parent) : QObject(parent) {}

    // A library anew holding one product per title, each with one file not
    // downloaded, in this order; gives the sort-and-filter model over it.
    Q_INVOKABLE QObject* makeLibrary(const QStringList& titles)
    {
        m_model.reset();
        m_library.reset();
        m_context.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_context = std::make_unique<TestApplicationContext>(m_dir->path());
        m_library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
        m_context->setOnlineLibrary(m_library.get());
        m_model = std::make_unique<LibrarySortFilterModel>(nullptr);
        m_model->setSourceModel(m_library.get());
        // Returned to a script, which would otherwise own it.
        QQmlEngine::setObjectOwnership(m_model.get(), QQmlEngine::CppOwnership);
        m_added = 0;
        addProducts(titles);
        return m_model.get();
    }

    // Products added at the end of the library, as a refresh page adds
    // products new to it (merged at once).
    Q_INVOKABLE void addProducts(const QStringList& titles)
    {
        if (!m_library)
            return;
        QJsonArray page;
        for (const QString& title : titles) {
            const QJsonObject file{{"filename", "a.pdf"}, {"bundle_id", 7}, {"raw_filesize_bytes", 10}};
            page.append(QJsonObject{{"products_id", QString::number(1000 + m_added++)},
                                    {"products_name", title},
                                    {"publishers_name", "Publisher"},
                                    {"date_purchased", "2024-01-01 10:00:00"},
                                    {"files", QJsonArray{file}}});
        }
        m_library->setRefreshSlice(qMax(1, int(titles.size())));
        m_library->onTitlesRefreshResult(2, page);
    }

    // The filter list (the program's own) counts this library's products;
    // null: no library's.
    Q_INVOKABLE void showInFilterList(QObject* filterList) const
    {
        if (auto* list = qobject_cast<LibraryFilterModel*>(filterList))
            list->setOnlineLibrary(m_library.get());
    }
    Q_INVOKABLE static void emptyFilterList(QObject* filterList)
    {
        if (auto* list = qobject_cast<LibraryFilterModel*>(filterList))
            list->setOnlineLibrary(nullptr);
    }

    // The titles of the selected products, shown or not, in library order.
    Q_INVOKABLE QStringList selectedTitles() const
    {
        QStringList titles;
        for (int row = 0; m_library && row < m_library->rowCount(); ++row) {
            if (m_library->libraryItem(row)->selectedForSync())
                titles.append(m_library->libraryItem(row)->title());
        }
        return titles;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApplicationContext> m_context;
    std::unique_ptr<OnlineLibrary> m_library;
    std::unique_ptr<LibrarySortFilterModel> m_model;
    int m_added = 0;
};

[[maybe_unused]] const bool registered = SceneTestFixtures::add(
    "libraryFixture", [](QObject* parent) -> QObject* { return new LibraryFixture(parent); });

} // namespace

#include "libraryfixture.moc"
