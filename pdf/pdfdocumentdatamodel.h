#pragma once

#include "qpdfiumpage.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <mutex>

class PdfImageProvider;
class PdfSearchEngine;

// The reader's page grid: one row per page of the open document, with the
// page image's address once an image sharp enough is cached, the page id and
// a highlight counter. Keeps the page texts, read once each, for the search,
// and steps through the search hits forward and backward.
//
// The model lock (first in the reader's lock order) guards the page texts;
// the search thread takes it for each page it reads. Everything else runs on
// the GUI thread.
class PdfDocumentDataModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        PageLinkRole = Qt::UserRole,      // "image://pdf/<id>" or empty
        PageNumberRole = Qt::UserRole + 1, // the page id, for example "3_1"
        HighlightFlagRole = Qt::UserRole + 2,
    };

    explicit PdfDocumentDataModel(PdfImageProvider* provider, QObject* parent = nullptr);
    ~PdfDocumentDataModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the provider's page count as the rows (a model reset).
    Q_INVOKABLE void updateModel();
    Q_INVOKABLE int pageCount() const;
    // text: the searched text; page, when it is a number: the page the hit
    // navigation is on. The current hit's position is kept.
    Q_INVOKABLE void setSearchString(const QVariant& text, const QVariant& page);
    // Forgets the page texts and the search.
    Q_INVOKABLE void clearCache();
    // {"currentPage", "currentSearchPos", "xPos", "yPos"} of the next (or
    // previous) hit, wrapping round the document; only "currentPage" when
    // there is none.
    Q_INVOKABLE QVariantMap pointTheNextResult();
    Q_INVOKABLE QVariantMap pointThePreviousResult();

    static QString makePageId(int row);

    // The page's text, read once through the provider and kept while a
    // document is ready. The caller holds the model lock.
    QString pageText(ushort page);
    std::mutex& modelMutex();
    // The page's search-hit ranges, the current hit marked.
    QPdfiumPage::TextRangeSet textRangeSet(ushort page);

    // The provider opens another file: the running count ends and the page
    // texts go.
    void fileIsBeingSet();
    // Another book becomes active or the active one closes: the running
    // count ends.
    void cancelSearch();
    void setSearchEngine(PdfSearchEngine* engine);
    // The provider goes: the running count ends and nothing asks it again.
    void forgetProvider();
    QString searchString() const;
    int currentSearchPage() const;
    int currentSearchPosition() const;

public slots:
    void updateThePage(uint16_t page);
    void updateTheHighlightings(uint16_t page);

private:
    enum class Direction
    {
        Forward,
        Backward,
    };
    QVariantMap pointTheResult(Direction direction);
    // Under the model lock: a copy of the page's text.
    QString lockedPageText(ushort page);
    void clearTexts();

    PdfImageProvider* m_provider;
    int m_rowCount = 0;
    QString m_searchString;
    int m_currentSearchPage = 0;
    int m_currentSearchPosition = -1;
    QHash<ushort, QString> m_pageTexts;
    std::mutex m_modelMutex;
    QPointer<PdfSearchEngine> m_searchEngine;
};
