/*
 * Maps each fixed id to the text the user sees: every getter passes its id literally to tr, in
 * context "L10n". declareQML exposes the same getters to QML as singleton properties, so C++ and
 * scenes read identical words. The first L10n built also runs the resource registration once.
 * Along with the tr calls, a QT_TRANSLATE_NOOP list keeps ids in the translation files that no
 * getter here looks up. An id in this file must match the translation files letter for letter; the
 * getter's name does not need to.
 */
#include "l10n.h"

#include <QQmlEngine>

// The translations are a resource of this static library. A static library
// only contributes the object files something refers to, so this reference
// keeps the resource (and its registration at program start) in every program
// that uses the texts.
static int registerTranslationResource()
{
    // Q_INIT_RESOURCE expands to a call of the registration function generated for the resource
    // "qmfiles", and that call is the reference that pulls its object file into the link. The
    // macro cannot be used inside a namespace, which is why it sits in a free function at global
    // scope.
    Q_INIT_RESOURCE(qmfiles);
    // The value is never read; it only lets the call initialise a static int in the constructor.
    return 0;
}

// Ids of the phone client's variants of the file questions. They share the
// translation files (and stay there when lupdate refreshes them), but nothing
// in this program shows them.
[[maybe_unused]] static const char* const mobileOnlyIds[] = {
    QT_TRANSLATE_NOOP("L10n", "download_file_message_mobile"),
    QT_TRANSLATE_NOOP("L10n", "update_file_message_mobile"),
};

// The parent goes straight to QObject; the QML factory below builds its instances with none.
L10n::L10n(QObject* parent) : QObject(parent)
{
    // A function-local static is initialised once, on the first L10n built, and C++ makes that
    // initialisation thread-safe. A second instance, such as another engine's singleton, does not
    // call the registration again.
    static const int registered = registerTranslationResource();
    // Only the side effect of the initialisation matters; this silences the unused-variable
    // warning.
    Q_UNUSED(registered)
}

// Defined out of line like the constructor; the class holds no data of its own to release.
L10n::~L10n() = default;

void L10n::declareQML()
{
    // The factory ignores both engine arguments and returns a parentless L10n. The engine calls it
    // the first time one of its scenes uses the singleton. declareQML must run before any engine
    // loads a scene importing L10n 1.0, or that import fails.
    qmlRegisterSingletonType<L10n>("L10n", 1, 0, "L10n", [](QQmlEngine*, QJSEngine*) -> QObject* {
        return new L10n;
    });
}

// Every getter below is a lookup by id, written out so that lupdate finds it.
// Two ids break the naming pattern and must stay exactly as the translation
// files hold them: "pdfViewer", and "delete_сollection_confirmation", whose
// "с" after the underscore is the Cyrillic letter U+0441.

QString L10n::about() const
{
    // tr is static and reads no member, so any instance returns the same text. The getter is const
    // only so it can serve as a property's READ accessor. No disambiguation or count is passed, so
    // tr chooses no plural form; any number in a text has to be filled in by the caller.
    return tr("about");
}

QString L10n::back() const
{
    return tr("back");
}

QString L10n::largestDownloadStore() const
{
    return tr("largest_download_store");
}

QString L10n::version() const
{
    return tr("version");
}

QString L10n::openFile() const
{
    return tr("open_file");
}

QString L10n::openDirectory() const
{
    return tr("open_directory");
}

QString L10n::openImagesFormats() const
{
    return tr("open_images_formats");
}

QString L10n::failedToAddNewCollection() const
{
    return tr("failed_to_add_new_collection");
}

QString L10n::failedToRemoveCollection() const
{
    return tr("failed_to_remove_collection");
}

QString L10n::failedToRenameCollection() const
{
    return tr("failed_to_rename_collection");
}

QString L10n::failedToAddProductToCollection() const
{
    return tr("failed_to_add_product_to_collection");
}

QString L10n::failedToRemoveProductFromCollection() const
{
    return tr("failed_to_remove_product_from_collection");
}

QString L10n::unknown() const
{
    // The ids "unknown", "unknown_error", "unknown_file_error" and "unknown_status" stay separate
    // so that a translation can word each differently. Folding two getters onto one id would merge
    // their entries.
    return tr("unknown");
}

QString L10n::stopDownloading() const
{
    return tr("stop_downloading");
}

QString L10n::downloadAll() const
{
    return tr("download_all");
}

QString L10n::downloadSelected() const
{
    return tr("download_selected");
}

QString L10n::showApplicationWindow() const
{
    return tr("show_application_window");
}

QString L10n::quit() const
{
    return tr("quit");
}

QString L10n::hideToTrayMessage() const
{
    return tr("hide_to_tray_message");
}

QString L10n::welcome() const
{
    return tr("welcome");
}

QString L10n::complete() const
{
    return tr("complete");
}

QString L10n::checking() const
{
    return tr("checking");
}

QString L10n::syncLibraryData() const
{
    return tr("sync_library_data");
}

QString L10n::updatingLibraryMessage() const
{
    return tr("updating_library_message");
}

QString L10n::failedToGetDownloadUrl() const
{
    return tr("failed_to_get_download_url");
}

QString L10n::fileAllocationError() const
{
    return tr("file_allocation_error");
}

QString L10n::downloadDirectoryDoesNotExist() const
{
    return tr("download_directory_does_not_exist");
}

QString L10n::doNotHavePermissionsToWriteToDirectory() const
{
    return tr("do_not_have_permissions_to_write_to_directory");
}

QString L10n::cannotCreateFileInDirectory() const
{
    return tr("cannot_create_file_in_directory");
}

QString L10n::unknownFileError() const
{
    return tr("unknown_file_error");
}

QString L10n::unknownError() const
{
    return tr("unknown_error");
}

QString L10n::fileHashNotReturnedFromServer() const
{
    return tr("file_hash_not_returned_from_server");
}

QString L10n::downloadErrorHashDoesNotMatch() const
{
    return tr("download_error_hash_does_not_match");
}

QString L10n::fileDownloadingRefused() const
{
    return tr("file_downloading_refused");
}

QString L10n::hasUpdates() const
{
    return tr("has_updates");
}

QString L10n::all() const
{
    return tr("all");
}

QString L10n::downloaded() const
{
    return tr("downloaded");
}

QString L10n::notDownloaded() const
{
    return tr("not_downloaded");
}

QString L10n::failedToCreatePathToStoreFile() const
{
    return tr("failed_to_create_path_to_store_file");
}

QString L10n::failedToRenameFile() const
{
    return tr("failed_to_rename_file");
}

QString L10n::failedToDeleteFile() const
{
    return tr("failed_to_delete_file");
}

QString L10n::failedToRenameOldFile() const
{
    return tr("failed_to_rename_old_file");
}

QString L10n::failedToDeleteOldFile() const
{
    return tr("failed_to_delete_old_file");
}

QString L10n::fileMissing() const
{
    return tr("file_missing");
}

QString L10n::errorDeletingFileNoExternalStoragePermissions() const
{
    return tr("error_deleting_file_no_external_storage_permissions");
}

QString L10n::errorDeletingFileOpenedByOtherApplications() const
{
    return tr("error_deleting_file_opened_by_other_applications");
}

QString L10n::errorRefreshingLibrary() const
{
    return tr("error_refreshing_library");
}

QString L10n::someFilesFailedToDelete() const
{
    return tr("some_files_failed_to_delete");
}

QString L10n::someFilesFailedToUpdate() const
{
    return tr("some_files_failed_to_update");
}

QString L10n::someFilesFailedToDownload() const
{
    return tr("some_files_failed_to_download");
}

QString L10n::downloadError() const
{
    return tr("download_error");
}

QString L10n::filesFailedToDelete() const
{
    return tr("files_failed_to_delete");
}

QString L10n::filesFailedToUpdate() const
{
    return tr("files_failed_to_update");
}

QString L10n::filesFailedToDownload() const
{
    return tr("files_failed_to_download");
}

QString L10n::scanningDestinationFolder() const
{
    return tr("scanning_destination_folder");
}

QString L10n::migratingData() const
{
    return tr("migrating_data");
}

QString L10n::settings() const
{
    return tr("settings");
}

QString L10n::download() const
{
    return tr("download");
}

QString L10n::language() const
{
    return tr("language");
}

QString L10n::changeLanguageMessage() const
{
    return tr("change_language_message");
}

QString L10n::downloadDirectory() const
{
    return tr("download_directory");
}

QString L10n::numberOfSimultaneousDownloads() const
{
    return tr("number_of_simultaneous_downloads");
}

QString L10n::updates() const
{
    return tr("updates");
}

QString L10n::checkForNewVersionOnAppStartup() const
{
    return tr("check_for_new_version_on_app_startup");
}

QString L10n::checkUpdateAvailabilityNow() const
{
    return tr("check_update_availability_now");
}

QString L10n::ifFilesInTheLibraryHaveChanged() const
{
    return tr("if_files_in_the_library_have_changed");
}

QString L10n::alwaysAskBeforeReplacingOldFiles() const
{
    return tr("always_ask_before_replacing_old_files");
}

QString L10n::autoDownloadArchiveOldFiles() const
{
    return tr("auto_download_archive_old_files");
}

QString L10n::autoDownloadReplaceOldFiles() const
{
    return tr("auto_download_replace_old_files");
}

QString L10n::additionalOptions() const
{
    return tr("additional_options");
}

QString L10n::useBuiltinPdfReader() const
{
    return tr("use_builtin_pdf_reader");
}

QString L10n::enableLogging() const
{
    return tr("enable_logging");
}

QString L10n::showConfirmationWhenDeletingFile() const
{
    return tr("show_confirmation_when_deleting_file");
}

QString L10n::warning() const
{
    return tr("warning");
}

QString L10n::downloadDirectoryIsNotWritable() const
{
    return tr("download_directory_is_not_writable");
}

QString L10n::saveChanges() const
{
    return tr("save_changes");
}

QString L10n::cancel() const
{
    return tr("cancel");
}

QString L10n::signOut() const
{
    return tr("sign_out");
}

QString L10n::ok() const
{
    // Short ids such as "ok" or "open" share the single context "L10n". Two meanings of one word
    // therefore need two ids, because these calls pass no disambiguation that could tell them
    // apart.
    return tr("ok");
}

QString L10n::chooseViewer() const
{
    return tr("choose_viewer");
}

QString L10n::chooseViewerMessage() const
{
    return tr("choose_viewer_message");
}

QString L10n::yes() const
{
    return tr("yes");
}

QString L10n::no() const
{
    return tr("no");
}

QString L10n::deleteFile() const
{
    return tr("delete_file");
}

QString L10n::deleteFileConfirmation() const
{
    return tr("delete_file_confirmation");
}

QString L10n::doNotShowWarningAgain() const
{
    return tr("do_not_show_warning_again");
}

QString L10n::deleteMessage() const
{
    return tr("delete_message");
}

QString L10n::deleteCollection() const
{
    return tr("delete_collection");
}

QString L10n::confirmDeletion() const
{
    return tr("confirm_deletion");
}

QString L10n::editCollection() const
{
    return tr("edit_collection");
}

QString L10n::createCollection() const
{
    return tr("create_collection");
}

QString L10n::createCollectionToGroupTitles() const
{
    return tr("create_collection_to_group_titles");
}

QString L10n::enterName() const
{
    return tr("enter_name");
}

QString L10n::save() const
{
    return tr("save");
}

QString L10n::confirm() const
{
    return tr("confirm");
}

QString L10n::deleteCollectionConfirmation() const
{
    return tr("delete_сollection_confirmation");
}

QString L10n::duplicateFilesFound() const
{
    return tr("duplicate_files_found");
}

QString L10n::skip() const
{
    return tr("skip");
}

QString L10n::overwrite() const
{
    return tr("overwrite");
}

QString L10n::renameOldFile() const
{
    return tr("rename_old_file");
}

QString L10n::searchingFolder() const
{
    return tr("searching_folder");
}

QString L10n::searchingForDownloadedFiles() const
{
    return tr("searching_for_downloaded_files");
}

QString L10n::searchFinished() const
{
    return tr("search_finished");
}

QString L10n::notEnoughFreeSpace() const
{
    return tr("not_enough_free_space");
}

QString L10n::downloadPathIsUnavailable() const
{
    return tr("download_path_is_unavailable");
}

QString L10n::freeUpSpaceMessage() const
{
    return tr("free_up_space_message");
}

QString L10n::tryAgain() const
{
    return tr("try_again");
}

QString L10n::unselectAll() const
{
    return tr("unselect_all");
}

QString L10n::selectAll() const
{
    return tr("select_all");
}

QString L10n::selectColumnsToDisplay() const
{
    return tr("select_columns_to_display");
}

QString L10n::sync() const
{
    return tr("sync");
}

QString L10n::thumbnail() const
{
    return tr("thumbnail");
}

QString L10n::title() const
{
    return tr("title");
}

QString L10n::publisher() const
{
    return tr("publisher");
}

QString L10n::ruleSystem() const
{
    return tr("rule_system");
}

QString L10n::files() const
{
    return tr("files");
}

QString L10n::actions() const
{
    return tr("actions");
}

QString L10n::lastUpdated() const
{
    return tr("last_updated");
}

QString L10n::noUpdatesAvailable() const
{
    return tr("no_updates_available");
}

QString L10n::updateAvailable() const
{
    return tr("update_available");
}

QString L10n::downloadingUpdate() const
{
    return tr("downloading_update");
}

QString L10n::newVersionAvailable() const
{
    return tr("new_version_available");
}

QString L10n::updateNow() const
{
    return tr("update_now");
}

QString L10n::later() const
{
    return tr("later");
}

QString L10n::updateFile() const
{
    return tr("update_file");
}

QString L10n::rememberMyChoice() const
{
    return tr("remember_my_choice");
}

QString L10n::doNotUpdate() const
{
    return tr("do_not_update");
}

QString L10n::selectFolder() const
{
    return tr("select_folder");
}

QString L10n::collections() const
{
    return tr("collections");
}

QString L10n::manageCollections() const
{
    return tr("manage_collections");
}

QString L10n::createNewCollection() const
{
    return tr("create_new_collection");
}

QString L10n::wrongKey() const
{
    return tr("wrong_key");
}

QString L10n::welcomeToThe() const
{
    return tr("welcome_to_the");
}

QString L10n::libraryApp() const
{
    return tr("library_app");
}

QString L10n::promoMessage() const
{
    return tr("promo_message");
}

QString L10n::loginInformationMessage() const
{
    return tr("login_information_message");
}

QString L10n::enterLoginHere() const
{
    return tr("enter_login_here");
}

QString L10n::hidePassword() const
{
    return tr("hide_password");
}

QString L10n::showPassword() const
{
    return tr("show_password");
}

QString L10n::enterPasswordHere() const
{
    return tr("enter_password_here");
}

QString L10n::enterLoginAndPassword() const
{
    return tr("enter_login_and_password");
}

QString L10n::applicationKey() const
{
    return tr("application_key");
}

QString L10n::orMessage() const
{
    // The id is "or" while the getter and property are orMessage. The translation files know only
    // "or", so changing this string would leave every existing translation of it unused.
    return tr("or");
}

QString L10n::enterKey() const
{
    return tr("enter_key");
}

QString L10n::copy() const
{
    return tr("copy");
}

QString L10n::paste() const
{
    return tr("paste");
}

QString L10n::logIn() const
{
    return tr("log_in");
}

QString L10n::search() const
{
    return tr("search");
}

QString L10n::newToOld() const
{
    return tr("new_to_old");
}

QString L10n::oldToNew() const
{
    return tr("old_to_new");
}

QString L10n::titleAZ() const
{
    return tr("title_a_z");
}

QString L10n::titleZA() const
{
    return tr("title_z_a");
}

QString L10n::publisherAZ() const
{
    return tr("publisher_a_z");
}

QString L10n::publisherZA() const
{
    return tr("publisher_z_a");
}

QString L10n::ruleSystemAZ() const
{
    return tr("rule_system_a_z");
}

QString L10n::ruleSystemZA() const
{
    return tr("rule_system_z_a");
}

QString L10n::retry() const
{
    return tr("retry");
}

QString L10n::open() const
{
    return tr("open");
}

QString L10n::update() const
{
    return tr("update");
}

QString L10n::unknownStatus() const
{
    return tr("unknown_status");
}

QString L10n::errors() const
{
    return tr("errors");
}

QString L10n::close() const
{
    return tr("close");
}

QString L10n::pdfViewer() const
{
    return tr("pdfViewer");
}

QString L10n::backToReader() const
{
    return tr("back_to_reader");
}

QString L10n::findText() const
{
    return tr("find_text");
}

QString L10n::of() const
{
    return tr("of");
}

QString L10n::downloadFileMessage() const
{
    // The id carries a "_desktop" suffix that the getter name drops. Its "_mobile" counterpart is
    // kept in the files only by the list near the top and has no getter.
    return tr("download_file_message_desktop");
}

QString L10n::updateFileMessage() const
{
    return tr("update_file_message_desktop");
}

QString L10n::library() const
{
    return tr("library");
}

QString L10n::backToTop() const
{
    return tr("back_to_top");
}

QString L10n::invalidServerResponse() const
{
    return tr("invalid_server_response");
}

QString L10n::connectionClosedEarly() const
{
    return tr("connection_closed_early");
}

QString L10n::noMatchForAccountMessage() const
{
    return tr("no_match_for_account_message");
}

QString L10n::fitToWidth() const
{
    return tr("fit_to_width");
}

QString L10n::fitFullPage() const
{
    return tr("fit_full_page");
}

QString L10n::onePage() const
{
    return tr("one_page");
}

QString L10n::twoPages() const
{
    return tr("two_pages");
}

QString L10n::pdfPasswordProtected() const
{
    return tr("pdf_password_protected");
}

QString L10n::pdfDamaged() const
{
    return tr("pdf_damaged");
}

QString L10n::pdfCannotBeOpened() const
{
    return tr("pdf_cannot_be_opened");
}

QString L10n::settingsNotSaved() const
{
    return tr("settings_not_saved");
}

QString L10n::libraryNotSaved() const
{
    return tr("library_not_saved");
}

QString L10n::collectionsNotSaved() const
{
    return tr("collections_not_saved");
}

QString L10n::englishNativeLanguageName() const
{
    // There is one id per language, each translated separately in every file. Adding a language
    // takes an id here, a getter and, for scenes to read it, a property in the header, then a
    // refresh of the files with lupdate.
    return tr("english_native_language_name");
}

QString L10n::russianNativeLanguageName() const
{
    return tr("russian_native_language_name");
}

QString L10n::germanNativeLanguageName() const
{
    return tr("german_native_language_name");
}

QString L10n::frenchNativeLanguageName() const
{
    return tr("french_native_language_name");
}

QString L10n::spanishNativeLanguageName() const
{
    return tr("spanish_native_language_name");
}

QString L10n::italianNativeLanguageName() const
{
    return tr("italian_native_language_name");
}

QString L10n::portugueseNativeLanguageName() const
{
    return tr("portuguese_native_language_name");
}

QString L10n::dateFormat() const
{
    // The returned text is whatever the translation holds for "date_format", handed back
    // unchanged. With no translation installed, a caller that formats dates with it passes the
    // literal id.
    return tr("date_format");
}
