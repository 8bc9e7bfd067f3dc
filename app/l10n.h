/*
 * Declares the class whose texts are both const C++ getters and read-only QML properties. moc
 * turns each Q_PROPERTY line into the metadata the QML singleton exposes, so a scene binding such
 * as L10n.cancel ends in cancel() and from there in tr. Names live in up to four places that must
 * agree: the property, the getter named by READ, the signal named by NOTIFY and, in the .cpp, the
 * id. The class cannot be copied or moved and declares no data members.
 */
#pragma once

#include <QObject>
#include <QString>

// The program's whole vocabulary. Each getter looks its fixed id up in the
// translation installed at start (context "L10n"); an id that the translation
// lacks, or every id when none is installed, comes back as the id itself.
// The scenes read the same texts as properties of the QML singleton "L10n".
// Translations: resources/localizations/<locale>.ts, packed as
// ":/localizations/<locale>.qm".
class L10n final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString about READ about NOTIFY aboutChanged)
    Q_PROPERTY(QString back READ back NOTIFY backChanged)
    Q_PROPERTY(QString largestDownloadStore READ largestDownloadStore NOTIFY largestDownloadStoreChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString openFile READ openFile NOTIFY openFileChanged)
    Q_PROPERTY(QString openDirectory READ openDirectory NOTIFY openDirectoryChanged)
    Q_PROPERTY(QString openImagesFormats READ openImagesFormats NOTIFY openImagesFormatsChanged)
    Q_PROPERTY(QString failedToAddNewCollection READ failedToAddNewCollection NOTIFY failedToAddNewCollectionChanged)
    Q_PROPERTY(QString failedToRemoveCollection READ failedToRemoveCollection NOTIFY failedToRemoveCollectionChanged)
    Q_PROPERTY(QString failedToRenameCollection READ failedToRenameCollection NOTIFY failedToRenameCollectionChanged)
    Q_PROPERTY(QString failedToAddProductToCollection READ failedToAddProductToCollection NOTIFY failedToAddProductToCollectionChanged)
    Q_PROPERTY(QString failedToRemoveProductFromCollection READ failedToRemoveProductFromCollection NOTIFY failedToRemoveProductFromCollectionChanged)
    Q_PROPERTY(QString unknown READ unknown NOTIFY unknownChanged)
    Q_PROPERTY(QString stopDownloading READ stopDownloading NOTIFY stopDownloadingChanged)
    Q_PROPERTY(QString downloadAll READ downloadAll NOTIFY downloadAllChanged)
    Q_PROPERTY(QString downloadSelected READ downloadSelected NOTIFY downloadSelectedChanged)
    Q_PROPERTY(QString showApplicationWindow READ showApplicationWindow NOTIFY showApplicationWindowChanged)
    Q_PROPERTY(QString quit READ quit NOTIFY quitChanged)
    Q_PROPERTY(QString hideToTrayMessage READ hideToTrayMessage NOTIFY hideToTrayMessageChanged)
    Q_PROPERTY(QString welcome READ welcome NOTIFY welcomeChanged)
    Q_PROPERTY(QString complete READ complete NOTIFY completeChanged)
    Q_PROPERTY(QString checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString syncLibraryData READ syncLibraryData NOTIFY syncLibraryDataChanged)
    Q_PROPERTY(QString updatingLibraryMessage READ updatingLibraryMessage NOTIFY updatingLibraryMessageChanged)
    Q_PROPERTY(QString failedToGetDownloadUrl READ failedToGetDownloadUrl NOTIFY failedToGetDownloadUrlChanged)
    Q_PROPERTY(QString fileAllocationError READ fileAllocationError NOTIFY fileAllocationErrorChanged)
    Q_PROPERTY(QString downloadDirectoryDoesNotExist READ downloadDirectoryDoesNotExist NOTIFY downloadDirectoryDoesNotExistChanged)
    Q_PROPERTY(QString doNotHavePermissionsToWriteToDirectory READ doNotHavePermissionsToWriteToDirectory NOTIFY doNotHavePermissionsToWriteToDirectoryChanged)
    Q_PROPERTY(QString cannotCreateFileInDirectory READ cannotCreateFileInDirectory NOTIFY cannotCreateFileInDirectoryChanged)
    Q_PROPERTY(QString unknownFileError READ unknownFileError NOTIFY unknownFileErrorChanged)
    Q_PROPERTY(QString unknownError READ unknownError NOTIFY unknownErrorChanged)
    Q_PROPERTY(QString fileHashNotReturnedFromServer READ fileHashNotReturnedFromServer NOTIFY fileHashNotReturnedFromServerChanged)
    Q_PROPERTY(QString downloadErrorHashDoesNotMatch READ downloadErrorHashDoesNotMatch NOTIFY downloadErrorHashDoesNotMatchChanged)
    Q_PROPERTY(QString fileDownloadingRefused READ fileDownloadingRefused NOTIFY fileDownloadingRefusedChanged)
    Q_PROPERTY(QString hasUpdates READ hasUpdates NOTIFY hasUpdatesChanged)
    Q_PROPERTY(QString all READ all NOTIFY allChanged)
    Q_PROPERTY(QString downloaded READ downloaded NOTIFY downloadedChanged)
    Q_PROPERTY(QString notDownloaded READ notDownloaded NOTIFY notDownloadedChanged)
    Q_PROPERTY(QString failedToCreatePathToStoreFile READ failedToCreatePathToStoreFile NOTIFY failedToCreatePathToStoreFileChanged)
    Q_PROPERTY(QString failedToRenameFile READ failedToRenameFile NOTIFY failedToRenameFileChanged)
    Q_PROPERTY(QString failedToDeleteFile READ failedToDeleteFile NOTIFY failedToDeleteFileChanged)
    Q_PROPERTY(QString failedToOldRenameFile READ failedToRenameOldFile NOTIFY failedToRenameFileOldChanged)
    Q_PROPERTY(QString failedToOldDeleteFile READ failedToDeleteOldFile NOTIFY failedToDeleteFileOldChanged)
    Q_PROPERTY(QString fileMissing READ fileMissing NOTIFY fileMissingChanged)
    Q_PROPERTY(QString errorDeletingFileNoExternalStoragePermissions READ errorDeletingFileNoExternalStoragePermissions NOTIFY errorDeletingFileNoExternalStoragePermissionsChanged)
    Q_PROPERTY(QString errorDeletingFileOpenedByOtherApplications READ errorDeletingFileOpenedByOtherApplications NOTIFY errorDeletingFileOpenedByOtherApplicationsChanged)
    Q_PROPERTY(QString errorRefreshingLibrary READ errorRefreshingLibrary NOTIFY errorRefreshingLibraryChanged)
    Q_PROPERTY(QString someFilesFailedToDelete READ someFilesFailedToDelete NOTIFY someFilesFailedToDeleteChanged)
    Q_PROPERTY(QString someFilesFailedToUpdate READ someFilesFailedToUpdate NOTIFY someFilesFailedToUpdateChanged)
    Q_PROPERTY(QString someFilesFailedToDownload READ someFilesFailedToDownload NOTIFY someFilesFailedToDownloadChanged)
    Q_PROPERTY(QString downloadError READ downloadError NOTIFY downloadErrorChanged)
    Q_PROPERTY(QString filesFailedToDelete READ filesFailedToDelete NOTIFY filesFailedToDeleteChanged)
    Q_PROPERTY(QString filesFailedToUpdate READ filesFailedToUpdate NOTIFY filesFailedToUpdateChanged)
    Q_PROPERTY(QString filesFailedToDownload READ filesFailedToDownload NOTIFY filesFailedToDownloadChanged)
    Q_PROPERTY(QString scanningDestinationFolder READ scanningDestinationFolder NOTIFY scanningDestinationFolderChanged)
    Q_PROPERTY(QString migratingData READ migratingData NOTIFY migratingDataChanged)
    Q_PROPERTY(QString settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(QString download READ download NOTIFY downloadChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString changeLanguageMessage READ changeLanguageMessage NOTIFY changeLanguageMessageChanged)
    Q_PROPERTY(QString downloadDirectory READ downloadDirectory NOTIFY downloadDirectoryChanged)
    Q_PROPERTY(QString numberOfSimultaneousDownloads READ numberOfSimultaneousDownloads NOTIFY numberOfSimultaneousDownloadsChanged)
    Q_PROPERTY(QString updates READ updates NOTIFY updatesChanged)
    Q_PROPERTY(QString checkForNewVersionOnAppStartup READ checkForNewVersionOnAppStartup NOTIFY checkForNewVersionOnAppStartupChanged)
    Q_PROPERTY(QString checkUpdateAvailabilityNow READ checkUpdateAvailabilityNow NOTIFY checkUpdateAvailabilityNowChanged)
    Q_PROPERTY(QString ifFilesInTheLibraryHaveChanged READ ifFilesInTheLibraryHaveChanged NOTIFY ifFilesInTheLibraryHaveChangedChanged)
    Q_PROPERTY(QString alwaysAskBeforeReplacingOldFiles READ alwaysAskBeforeReplacingOldFiles NOTIFY alwaysAskBeforeReplacingOldFilesChanged)
    Q_PROPERTY(QString autoDownloadArchiveOldFiles READ autoDownloadArchiveOldFiles NOTIFY autoDownloadArchiveOldFilesChanged)
    Q_PROPERTY(QString autoDownloadReplaceOldFiles READ autoDownloadReplaceOldFiles NOTIFY autoDownloadReplaceOldFilesChanged)
    Q_PROPERTY(QString additionalOptions READ additionalOptions NOTIFY additionalOptionsChanged)
    Q_PROPERTY(QString useBuiltinPdfReader READ useBuiltinPdfReader NOTIFY useBuiltinPdfReaderChanged)
    Q_PROPERTY(QString enableLogging READ enableLogging NOTIFY enableLoggingChanged)
    Q_PROPERTY(QString showConfirmationWhenDeletingFile READ showConfirmationWhenDeletingFile NOTIFY showConfirmationWhenDeletingFileChanged)
    Q_PROPERTY(QString warning READ warning NOTIFY warningChanged)
    Q_PROPERTY(QString downloadDirectoryIsNotWritable READ downloadDirectoryIsNotWritable NOTIFY downloadDirectoryIsNotWritableChanged)
    Q_PROPERTY(QString saveChanges READ saveChanges NOTIFY saveChangesChanged)
    Q_PROPERTY(QString cancel READ cancel NOTIFY cancelChanged)
    Q_PROPERTY(QString signOut READ signOut NOTIFY signOutChanged)
    Q_PROPERTY(QString ok READ ok NOTIFY okChanged)
    Q_PROPERTY(QString chooseViewer READ chooseViewer NOTIFY chooseViewerChanged)
    Q_PROPERTY(QString chooseViewerMessage READ chooseViewerMessage NOTIFY chooseViewerMessageChanged)
    Q_PROPERTY(QString yes READ yes NOTIFY yesChanged)
    Q_PROPERTY(QString no READ no NOTIFY noChanged)
    Q_PROPERTY(QString deleteFile READ deleteFile NOTIFY deleteFileChanged)
    Q_PROPERTY(QString deleteFileConfirmation READ deleteFileConfirmation NOTIFY deleteFileConfirmationChanged)
    Q_PROPERTY(QString doNotShowWarningAgain READ doNotShowWarningAgain NOTIFY doNotShowWarningAgainChanged)
    Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY deleteMessageChanged)
    Q_PROPERTY(QString deleteCollection READ deleteCollection NOTIFY deleteCollectionChanged)
    Q_PROPERTY(QString confirmDeletion READ confirmDeletion NOTIFY confirmDeletionChanged)
    Q_PROPERTY(QString editCollection READ editCollection NOTIFY editCollectionChanged)
    Q_PROPERTY(QString createCollection READ createCollection NOTIFY createCollectionChanged)
    Q_PROPERTY(QString createCollectionToGroupTitles READ createCollectionToGroupTitles NOTIFY createCollectionToGroupTitlesChanged)
    Q_PROPERTY(QString enterName READ enterName NOTIFY enterNameChanged)
    Q_PROPERTY(QString save READ save NOTIFY saveChanged)
    Q_PROPERTY(QString confirm READ confirm NOTIFY confirmChanged)
    Q_PROPERTY(QString deleteCollectionConfirmation READ deleteCollectionConfirmation NOTIFY deleteCollectionConfirmationChanged)
    Q_PROPERTY(QString duplicateFilesFound READ duplicateFilesFound NOTIFY duplicateFilesFoundChanged)
    Q_PROPERTY(QString skip READ skip NOTIFY skipChanged)
    Q_PROPERTY(QString overwrite READ overwrite NOTIFY overwriteChanged)
    Q_PROPERTY(QString renameOldFile READ renameOldFile NOTIFY renameOldFileChanged)
    Q_PROPERTY(QString searchingFolder READ searchingFolder NOTIFY searchingFolderChanged)
    Q_PROPERTY(QString searchingForDownloadedFiles READ searchingForDownloadedFiles NOTIFY searchingForDownloadedFilesChanged)
    Q_PROPERTY(QString searchFinished READ searchFinished NOTIFY searchFinishedChanged)
    Q_PROPERTY(QString notEnoughFreeSpace READ notEnoughFreeSpace NOTIFY notEnoughFreeSpaceChanged)
    Q_PROPERTY(QString downloadPathIsUnavailable READ downloadPathIsUnavailable NOTIFY downloadPathIsUnavailableChanged)
    Q_PROPERTY(QString freeUpSpaceMessage READ freeUpSpaceMessage NOTIFY freeUpSpaceMessageChanged)
    Q_PROPERTY(QString tryAgain READ tryAgain NOTIFY tryAgainChanged)
    Q_PROPERTY(QString unselectAll READ unselectAll NOTIFY unselectAllChanged)
    Q_PROPERTY(QString selectAll READ selectAll NOTIFY selectAllChanged)
    Q_PROPERTY(QString selectColumnsToDisplay READ selectColumnsToDisplay NOTIFY selectColumnsToDisplayChanged)
    Q_PROPERTY(QString sync READ sync NOTIFY syncChanged)
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString publisher READ publisher NOTIFY publisherChanged)
    Q_PROPERTY(QString ruleSystem READ ruleSystem NOTIFY ruleSystemChanged)
    Q_PROPERTY(QString files READ files NOTIFY filesChanged)
    Q_PROPERTY(QString actions READ actions NOTIFY actionsChanged)
    Q_PROPERTY(QString lastUpdated READ lastUpdated NOTIFY lastUpdatedChanged)
    Q_PROPERTY(QString noUpdatesAvailable READ noUpdatesAvailable NOTIFY noUpdatesAvailableChanged)
    Q_PROPERTY(QString updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString downloadingUpdate READ downloadingUpdate NOTIFY downloadingUpdateChanged)
    Q_PROPERTY(QString newVersionAvailable READ newVersionAvailable NOTIFY newVersionAvailableChanged)
    Q_PROPERTY(QString updateNow READ updateNow NOTIFY updateNowChanged)
    Q_PROPERTY(QString later READ later NOTIFY laterChanged)
    Q_PROPERTY(QString updateFile READ updateFile NOTIFY updateFileChanged)
    Q_PROPERTY(QString rememberMyChoice READ rememberMyChoice NOTIFY rememberMyChoiceChanged)
    Q_PROPERTY(QString doNotUpdate READ doNotUpdate NOTIFY doNotUpdateChanged)
    Q_PROPERTY(QString selectFolder READ selectFolder NOTIFY selectFolderChanged)
    Q_PROPERTY(QString collections READ collections NOTIFY collectionsChanged)
    Q_PROPERTY(QString manageCollections READ manageCollections NOTIFY manageCollectionsChanged)
    Q_PROPERTY(QString createNewCollection READ createNewCollection NOTIFY createNewCollectionChanged)
    Q_PROPERTY(QString wrongKey READ wrongKey NOTIFY wrongKeyChanged)
    Q_PROPERTY(QString welcomeToThe READ welcomeToThe NOTIFY welcomeToTheChanged)
    Q_PROPERTY(QString libraryApp READ libraryApp NOTIFY libraryAppChanged)
    Q_PROPERTY(QString promoMessage READ promoMessage NOTIFY promoMessageChanged)
    Q_PROPERTY(QString loginInformationMessage READ loginInformationMessage NOTIFY loginInformationMessageChanged)
    Q_PROPERTY(QString enterLoginHere READ enterLoginHere NOTIFY enterLoginHereChanged)
    Q_PROPERTY(QString hidePassword READ hidePassword NOTIFY hidePasswordChanged)
    Q_PROPERTY(QString showPassword READ showPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(QString enterPasswordHere READ enterPasswordHere NOTIFY enterPasswordHereChanged)
    Q_PROPERTY(QString enterLoginAndPassword READ enterLoginAndPassword NOTIFY enterLoginAndPasswordChanged)
    Q_PROPERTY(QString applicationKey READ applicationKey NOTIFY applicationKeyChanged)
    Q_PROPERTY(QString orMessage READ orMessage NOTIFY orMessageChanged)
    Q_PROPERTY(QString enterKey READ enterKey NOTIFY enterKeyChanged)
    Q_PROPERTY(QString copy READ copy NOTIFY copyChanged)
    Q_PROPERTY(QString paste READ paste NOTIFY pasteChanged)
    Q_PROPERTY(QString logIn READ logIn NOTIFY logInChanged)
    Q_PROPERTY(QString search READ search NOTIFY searchChanged)
    Q_PROPERTY(QString newToOld READ newToOld NOTIFY newToOldChanged)
    Q_PROPERTY(QString oldToNew READ oldToNew NOTIFY oldToNewChanged)
    Q_PROPERTY(QString titleAZ READ titleAZ NOTIFY titleAZChanged)
    Q_PROPERTY(QString titleZA READ titleZA NOTIFY titleZAChanged)
    Q_PROPERTY(QString publisherAZ READ publisherAZ NOTIFY publisherAZChanged)
    Q_PROPERTY(QString publisherZA READ publisherZA NOTIFY publisherZAChanged)
    Q_PROPERTY(QString ruleSystemAZ READ ruleSystemAZ NOTIFY ruleSystemAZChanged)
    Q_PROPERTY(QString ruleSystemZA READ ruleSystemZA NOTIFY ruleSystemZAChanged)
    Q_PROPERTY(QString retry READ retry NOTIFY retryChanged)
    Q_PROPERTY(QString open READ open NOTIFY openChanged)
    Q_PROPERTY(QString update READ update NOTIFY updateChanged)
    Q_PROPERTY(QString unknownStatus READ unknownStatus NOTIFY unknownStatusChanged)
    Q_PROPERTY(QString errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(QString close READ close NOTIFY closeChanged)
    Q_PROPERTY(QString pdfViewer READ pdfViewer NOTIFY pdfViewerChanged)
    Q_PROPERTY(QString backToReader READ backToReader NOTIFY backToReaderChanged)
    Q_PROPERTY(QString findText READ findText NOTIFY findTextChanged)
    Q_PROPERTY(QString of READ of NOTIFY ofChanged)
    Q_PROPERTY(QString downloadFileMessage READ downloadFileMessage NOTIFY downloadFileMessageChanged)
    Q_PROPERTY(QString updateFileMessage READ updateFileMessage NOTIFY updateFileMessageChanged)
    Q_PROPERTY(QString library READ library NOTIFY libraryChanged)
    Q_PROPERTY(QString backToTop READ backToTop NOTIFY backToTopChanged)
    Q_PROPERTY(QString invalidServerResponse READ invalidServerResponse NOTIFY invalidServerResponseChanged)
    Q_PROPERTY(QString connectionClosedEarly READ connectionClosedEarly NOTIFY connectionClosedEarlyChanged)
    Q_PROPERTY(QString noMatchForAccountMessage READ noMatchForAccountMessage NOTIFY noMatchForAccountMessageChanged)
    Q_PROPERTY(QString fitToWidth READ fitToWidth NOTIFY fitToWidthChanged)
    Q_PROPERTY(QString fitFullPage READ fitFullPage NOTIFY fitFullPageChanged)
    Q_PROPERTY(QString onePage READ onePage NOTIFY onePageChanged)
    Q_PROPERTY(QString twoPages READ twoPages NOTIFY twoPagesChanged)
    Q_PROPERTY(QString pdfPasswordProtected READ pdfPasswordProtected NOTIFY pdfPasswordProtectedChanged)
    Q_PROPERTY(QString pdfDamaged READ pdfDamaged NOTIFY pdfDamagedChanged)
    Q_PROPERTY(QString pdfCannotBeOpened READ pdfCannotBeOpened NOTIFY pdfCannotBeOpenedChanged)
    Q_PROPERTY(QString settingsNotSaved READ settingsNotSaved NOTIFY settingsNotSavedChanged)
    Q_PROPERTY(QString libraryNotSaved READ libraryNotSaved NOTIFY libraryNotSavedChanged)
    Q_PROPERTY(QString collectionsNotSaved READ collectionsNotSaved NOTIFY collectionsNotSavedChanged)
    Q_PROPERTY(QString englishNativeLanguageName READ englishNativeLanguageName NOTIFY englishNativeLanguageNameChanged)
    Q_PROPERTY(QString russianNativeLanguageName READ russianNativeLanguageName NOTIFY russianNativeLanguageNameChanged)
    Q_PROPERTY(QString germanNativeLanguageName READ germanNativeLanguageName NOTIFY germanNativeLanguageNameChanged)
    Q_PROPERTY(QString frenchNativeLanguageName READ frenchNativeLanguageName NOTIFY frenchNativeLanguageNameChanged)
    Q_PROPERTY(QString spanishNativeLanguageName READ spanishNativeLanguageName NOTIFY spanishNativeLanguageNameChanged)
    Q_PROPERTY(QString italianNativeLanguageName READ italianNativeLanguageName NOTIFY italianNativeLanguageNameChanged)
    Q_PROPERTY(QString dateFormat READ dateFormat NOTIFY dateFormatChanged)

public:
    // The first instance built in the process also triggers the translation resource's
    // registration. parent defaults to none, which is how the QML factory builds its instances.
    explicit L10n(QObject* parent = nullptr);
    // Overrides QObject's virtual destructor, so deleting an instance through a QObject pointer,
    // as an engine does with its singleton, runs this one.
    ~L10n() override;

    // Registers the singleton "L10n" in the QML module "L10n" 1.0; every
    // engine gets a new instance of its own, which it owns.
    static void declareQML();

    // Each getter is the READ accessor of the property with the same name, apart from the pair
    // noted below. Renaming a getter means changing its Q_PROPERTY line too, or the moc-generated
    // code stops compiling. What a getter returns depends on the id written in the .cpp, not on
    // the getter's name.
    QString about() const;
    QString back() const;
    QString largestDownloadStore() const;
    QString version() const;
    QString openFile() const;
    QString openDirectory() const;
    QString openImagesFormats() const;
    // A worked chain: a scene reading L10n.failedToAddNewCollection calls this getter, which asks
    // tr for "failed_to_add_new_collection" in context "L10n". With that entry missing, the scene
    // shows exactly that snake-case id.
    QString failedToAddNewCollection() const;
    QString failedToRemoveCollection() const;
    QString failedToRenameCollection() const;
    QString failedToAddProductToCollection() const;
    QString failedToRemoveProductFromCollection() const;
    QString unknown() const;
    QString stopDownloading() const;
    QString downloadAll() const;
    QString downloadSelected() const;
    QString showApplicationWindow() const;
    QString quit() const;
    QString hideToTrayMessage() const;
    QString welcome() const;
    QString complete() const;
    QString checking() const;
    QString syncLibraryData() const;
    QString updatingLibraryMessage() const;
    // Error texts from here onward are words only. Nothing in this class maps an error code or
    // state to a getter, so the code that meets the error must pick the getter itself.
    QString failedToGetDownloadUrl() const;
    QString fileAllocationError() const;
    QString downloadDirectoryDoesNotExist() const;
    QString doNotHavePermissionsToWriteToDirectory() const;
    QString cannotCreateFileInDirectory() const;
    QString unknownFileError() const;
    QString unknownError() const;
    QString fileHashNotReturnedFromServer() const;
    QString downloadErrorHashDoesNotMatch() const;
    QString fileDownloadingRefused() const;
    QString hasUpdates() const;
    QString all() const;
    QString downloaded() const;
    QString notDownloaded() const;
    QString failedToCreatePathToStoreFile() const;
    QString failedToRenameFile() const;
    QString failedToDeleteFile() const;
    // QML reads this text and the next one as properties failedToOldRenameFile and
    // failedToOldDeleteFile, whose READ names these getters. Scenes use that spelling, C++ this
    // one, and the ids in the .cpp follow neither exactly.
    QString failedToRenameOldFile() const;
    QString failedToDeleteOldFile() const;
    QString fileMissing() const;
    QString errorDeletingFileNoExternalStoragePermissions() const;
    QString errorDeletingFileOpenedByOtherApplications() const;
    QString errorRefreshingLibrary() const;
    // The someFiles and files variants are separate ids with separate entries. No getter takes a
    // count, so tr picks no plural form for either, and the wording is fixed by the translation
    // alone.
    QString someFilesFailedToDelete() const;
    QString someFilesFailedToUpdate() const;
    QString someFilesFailedToDownload() const;
    QString downloadError() const;
    QString filesFailedToDelete() const;
    QString filesFailedToUpdate() const;
    QString filesFailedToDownload() const;
    QString scanningDestinationFolder() const;
    QString migratingData() const;
    // Every getter returns a QString even where the name sounds like a value, such as
    // numberOfSimultaneousDownloads or dateFormat: it is the translated text for the id, never a
    // number or a setting.
    QString settings() const;
    QString download() const;
    QString language() const;
    QString changeLanguageMessage() const;
    QString downloadDirectory() const;
    QString numberOfSimultaneousDownloads() const;
    QString updates() const;
    QString checkForNewVersionOnAppStartup() const;
    QString checkUpdateAvailabilityNow() const;
    QString ifFilesInTheLibraryHaveChanged() const;
    QString alwaysAskBeforeReplacingOldFiles() const;
    QString autoDownloadArchiveOldFiles() const;
    QString autoDownloadReplaceOldFiles() const;
    QString additionalOptions() const;
    QString useBuiltinPdfReader() const;
    QString enableLogging() const;
    QString showConfirmationWhenDeletingFile() const;
    QString warning() const;
    QString downloadDirectoryIsNotWritable() const;
    QString saveChanges() const;
    QString cancel() const;
    QString signOut() const;
    // ok, yes, no and cancel are the program's own texts from context "L10n". They are looked up
    // separately from any framework catalogue, so they follow this program's translation files.
    QString ok() const;
    QString chooseViewer() const;
    QString chooseViewerMessage() const;
    QString yes() const;
    QString no() const;
    QString deleteFile() const;
    QString deleteFileConfirmation() const;
    QString doNotShowWarningAgain() const;
    QString deleteMessage() const;
    QString deleteCollection() const;
    QString confirmDeletion() const;
    QString editCollection() const;
    QString createCollection() const;
    QString createCollectionToGroupTitles() const;
    QString enterName() const;
    QString save() const;
    QString confirm() const;
    // Its id in the .cpp holds a non-ASCII letter, so a text search for the all-ASCII spelling
    // "delete_collection_confirmation" does not find the lookup.
    QString deleteCollectionConfirmation() const;
    QString duplicateFilesFound() const;
    QString skip() const;
    QString overwrite() const;
    QString renameOldFile() const;
    QString searchingFolder() const;
    QString searchingForDownloadedFiles() const;
    QString searchFinished() const;
    QString notEnoughFreeSpace() const;
    QString downloadPathIsUnavailable() const;
    QString freeUpSpaceMessage() const;
    QString tryAgain() const;
    QString unselectAll() const;
    QString selectAll() const;
    QString selectColumnsToDisplay() const;
    QString sync() const;
    QString thumbnail() const;
    QString title() const;
    QString publisher() const;
    QString ruleSystem() const;
    QString files() const;
    QString actions() const;
    QString lastUpdated() const;
    QString noUpdatesAvailable() const;
    QString updateAvailable() const;
    QString downloadingUpdate() const;
    QString newVersionAvailable() const;
    QString updateNow() const;
    QString later() const;
    QString updateFile() const;
    QString rememberMyChoice() const;
    QString doNotUpdate() const;
    QString selectFolder() const;
    QString collections() const;
    QString manageCollections() const;
    QString createNewCollection() const;
    QString wrongKey() const;
    QString welcomeToThe() const;
    QString libraryApp() const;
    QString promoMessage() const;
    QString loginInformationMessage() const;
    QString enterLoginHere() const;
    QString hidePassword() const;
    // No getter takes an argument, so a text that changes with a state needs one getter per state,
    // as hidePassword and showPassword do. The caller chooses between them.
    QString showPassword() const;
    QString enterPasswordHere() const;
    QString enterLoginAndPassword() const;
    QString applicationKey() const;
    // The property and getter are named orMessage while the id looked up is "or". Renaming the
    // property leaves translations untouched; changing the id does not.
    QString orMessage() const;
    QString enterKey() const;
    QString copy() const;
    QString paste() const;
    QString logIn() const;
    QString search() const;
    // For the sort-order texts, each capital letter starts a word of the id, and A and Z are words
    // of their own. titleAZ thus looks up "title_a_z", and ruleSystemZA looks up
    // "rule_system_z_a".
    QString newToOld() const;
    QString oldToNew() const;
    QString titleAZ() const;
    QString titleZA() const;
    QString publisherAZ() const;
    QString publisherZA() const;
    QString ruleSystemAZ() const;
    QString ruleSystemZA() const;
    QString retry() const;
    QString open() const;
    QString update() const;
    QString unknownStatus() const;
    QString errors() const;
    QString close() const;
    QString pdfViewer() const;
    QString backToReader() const;
    QString findText() const;
    QString of() const;
    QString downloadFileMessage() const;
    QString updateFileMessage() const;
    QString library() const;
    QString backToTop() const;
    QString invalidServerResponse() const;
    QString connectionClosedEarly() const;
    QString noMatchForAccountMessage() const;
    QString fitToWidth() const;
    QString fitFullPage() const;
    QString onePage() const;
    QString twoPages() const;
    // The three PDF failure texts are independent. The class reads no document state, so which one
    // shows is decided by the caller.
    QString pdfPasswordProtected() const;
    QString pdfDamaged() const;
    QString pdfCannotBeOpened() const;
    QString settingsNotSaved() const;
    QString libraryNotSaved() const;
    QString collectionsNotSaved() const;
    // Each native language name has a getter, but a scene can read one only if a property with the
    // matching name is listed above. Only listed properties reach QML.
    QString englishNativeLanguageName() const;
    QString russianNativeLanguageName() const;
    QString germanNativeLanguageName() const;
    QString frenchNativeLanguageName() const;
    QString spanishNativeLanguageName() const;
    QString italianNativeLanguageName() const;
    QString portugueseNativeLanguageName() const;
    QString dateFormat() const;

signals:
    // Never emitted: a text does not change while the program runs (a new
    // language applies from the next start).
    void aboutChanged();
    // QML binds to a property without warning only if it is CONSTANT or has a NOTIFY signal. These
    // signals fill that role: every scene binding connects to one even though it never fires.
    void backChanged();
    void largestDownloadStoreChanged();
    void versionChanged();
    void openFileChanged();
    void openDirectoryChanged();
    void openImagesFormatsChanged();
    void failedToAddNewCollectionChanged();
    void failedToRemoveCollectionChanged();
    void failedToRenameCollectionChanged();
    void failedToAddProductToCollectionChanged();
    void failedToRemoveProductFromCollectionChanged();
    void unknownChanged();
    void stopDownloadingChanged();
    void downloadAllChanged();
    void downloadSelectedChanged();
    void showApplicationWindowChanged();
    void quitChanged();
    void hideToTrayMessageChanged();
    void welcomeChanged();
    void completeChanged();
    void checkingChanged();
    void syncLibraryDataChanged();
    void updatingLibraryMessageChanged();
    void failedToGetDownloadUrlChanged();
    void fileAllocationErrorChanged();
    void downloadDirectoryDoesNotExistChanged();
    void doNotHavePermissionsToWriteToDirectoryChanged();
    void cannotCreateFileInDirectoryChanged();
    void unknownFileErrorChanged();
    void unknownErrorChanged();
    void fileHashNotReturnedFromServerChanged();
    void downloadErrorHashDoesNotMatchChanged();
    void fileDownloadingRefusedChanged();
    void hasUpdatesChanged();
    void allChanged();
    void downloadedChanged();
    void notDownloadedChanged();
    void failedToCreatePathToStoreFileChanged();
    void failedToRenameFileChanged();
    void failedToDeleteFileChanged();
    // This and the next signal put "Old" last, matching the NOTIFY of properties
    // failedToOldRenameFile and failedToOldDeleteFile rather than the getters' word order.
    // Renaming either signal means changing that Q_PROPERTY line as well.
    void failedToRenameFileOldChanged();
    void failedToDeleteFileOldChanged();
    void fileMissingChanged();
    void errorDeletingFileNoExternalStoragePermissionsChanged();
    void errorDeletingFileOpenedByOtherApplicationsChanged();
    void errorRefreshingLibraryChanged();
    void someFilesFailedToDeleteChanged();
    void someFilesFailedToUpdateChanged();
    void someFilesFailedToDownloadChanged();
    void downloadErrorChanged();
    void filesFailedToDeleteChanged();
    void filesFailedToUpdateChanged();
    void filesFailedToDownloadChanged();
    void scanningDestinationFolderChanged();
    void migratingDataChanged();
    void settingsChanged();
    void downloadChanged();
    void languageChanged();
    void changeLanguageMessageChanged();
    void downloadDirectoryChanged();
    void numberOfSimultaneousDownloadsChanged();
    void updatesChanged();
    void checkForNewVersionOnAppStartupChanged();
    void checkUpdateAvailabilityNowChanged();
    void ifFilesInTheLibraryHaveChangedChanged();
    void alwaysAskBeforeReplacingOldFilesChanged();
    void autoDownloadArchiveOldFilesChanged();
    void autoDownloadReplaceOldFilesChanged();
    void additionalOptionsChanged();
    void useBuiltinPdfReaderChanged();
    void enableLoggingChanged();
    void showConfirmationWhenDeletingFileChanged();
    void warningChanged();
    void downloadDirectoryIsNotWritableChanged();
    void saveChangesChanged();
    void cancelChanged();
    void signOutChanged();
    void okChanged();
    void chooseViewerChanged();
    void chooseViewerMessageChanged();
    void yesChanged();
    void noChanged();
    void deleteFileChanged();
    void deleteFileConfirmationChanged();
    void doNotShowWarningAgainChanged();
    void deleteMessageChanged();
    void deleteCollectionChanged();
    void confirmDeletionChanged();
    void editCollectionChanged();
    void createCollectionChanged();
    void createCollectionToGroupTitlesChanged();
    void enterNameChanged();
    void saveChanged();
    void confirmChanged();
    void deleteCollectionConfirmationChanged();
    void duplicateFilesFoundChanged();
    void skipChanged();
    void overwriteChanged();
    void renameOldFileChanged();
    void searchingFolderChanged();
    void searchingForDownloadedFilesChanged();
    void searchFinishedChanged();
    void notEnoughFreeSpaceChanged();
    void downloadPathIsUnavailableChanged();
    void freeUpSpaceMessageChanged();
    void tryAgainChanged();
    void unselectAllChanged();
    void selectAllChanged();
    void selectColumnsToDisplayChanged();
    void syncChanged();
    void thumbnailChanged();
    void titleChanged();
    void publisherChanged();
    void ruleSystemChanged();
    void filesChanged();
    void actionsChanged();
    void lastUpdatedChanged();
    void noUpdatesAvailableChanged();
    void updateAvailableChanged();
    void downloadingUpdateChanged();
    void newVersionAvailableChanged();
    void updateNowChanged();
    void laterChanged();
    void updateFileChanged();
    void rememberMyChoiceChanged();
    void doNotUpdateChanged();
    void selectFolderChanged();
    void collectionsChanged();
    void manageCollectionsChanged();
    void createNewCollectionChanged();
    void wrongKeyChanged();
    void welcomeToTheChanged();
    void libraryAppChanged();
    void promoMessageChanged();
    void loginInformationMessageChanged();
    void enterLoginHereChanged();
    void hidePasswordChanged();
    void showPasswordChanged();
    void enterPasswordHereChanged();
    void enterLoginAndPasswordChanged();
    void applicationKeyChanged();
    void orMessageChanged();
    void enterKeyChanged();
    void copyChanged();
    void pasteChanged();
    void logInChanged();
    void searchChanged();
    void newToOldChanged();
    void oldToNewChanged();
    void titleAZChanged();
    void titleZAChanged();
    void publisherAZChanged();
    void publisherZAChanged();
    void ruleSystemAZChanged();
    void ruleSystemZAChanged();
    void retryChanged();
    void openChanged();
    void updateChanged();
    void unknownStatusChanged();
    void errorsChanged();
    void closeChanged();
    void pdfViewerChanged();
    void backToReaderChanged();
    void findTextChanged();
    void ofChanged();
    void downloadFileMessageChanged();
    void updateFileMessageChanged();
    void libraryChanged();
    void backToTopChanged();
    void invalidServerResponseChanged();
    void connectionClosedEarlyChanged();
    void noMatchForAccountMessageChanged();
    void fitToWidthChanged();
    void fitFullPageChanged();
    void onePageChanged();
    void twoPagesChanged();
    void pdfPasswordProtectedChanged();
    void pdfDamagedChanged();
    void pdfCannotBeOpenedChanged();
    void settingsNotSavedChanged();
    void libraryNotSavedChanged();
    void collectionsNotSavedChanged();
    void englishNativeLanguageNameChanged();
    void russianNativeLanguageNameChanged();
    void germanNativeLanguageNameChanged();
    void frenchNativeLanguageNameChanged();
    void spanishNativeLanguageNameChanged();
    void italianNativeLanguageNameChanged();
    void dateFormatChanged();

private:
    // Deletes the copy and move constructors and assignments. QObject already forbids copies, and
    // this also rules out moves, so each instance stays the object it was built as.
    Q_DISABLE_COPY_MOVE(L10n)
};
