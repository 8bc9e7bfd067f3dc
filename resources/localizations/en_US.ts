<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>L10n</name>
    <message>
        <source>about</source>
        <translation>About</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>largest_download_store</source>
        <translation>The largest download store for tabletop games</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>open_file</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>open_directory</source>
        <translation>Open Directory</translation>
    </message>
    <message>
        <source>open_images_formats</source>
        <translation>Images (*.pdf)</translation>
    </message>
    <message>
        <source>failed_to_add_new_collection</source>
        <translation>Failed to add new collection: %1</translation>
    </message>
    <message>
        <source>failed_to_remove_collection</source>
        <translation>Failed to remove &apos;%1&apos; collection: %2</translation>
    </message>
    <message>
        <source>failed_to_rename_collection</source>
        <translation>Failed to rename &apos;%1&apos; collection: %2</translation>
    </message>
    <message>
        <source>failed_to_add_product_to_collection</source>
        <translation>Failed add product to &apos;%1&apos; collection: %2</translation>
    </message>
    <message>
        <source>failed_to_remove_product_from_collection</source>
        <translation>Failed remove product from &apos;%1&apos; collection: %2</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>stop_downloading</source>
        <translation>Stop downloading</translation>
    </message>
    <message>
        <source>download_all</source>
        <translation>Download all</translation>
    </message>
    <message>
        <source>download_selected</source>
        <translation>Download selected</translation>
    </message>
    <message>
        <source>show_application_window</source>
        <translation>Show application window</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>hide_to_tray_message</source>
        <translation>The program will keep running in the system tray. To terminate the program, choose Quit in the context menu of the system tray entry.</translation>
    </message>
    <message>
        <source>welcome</source>
        <translation>Welcome, %1!</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>Complete</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>Checking...</translation>
    </message>
    <message>
        <source>sync_library_data</source>
        <translation>Sync library data</translation>
    </message>
    <message>
        <source>updating_library_message</source>
        <translation>Please allow us a moment to update your library to match your Veltranor online library.</translation>
    </message>
    <message>
        <source>failed_to_get_download_url</source>
        <translation>Failed to get download URL for %1</translation>
    </message>
    <message>
        <source>file_allocation_error</source>
        <translation>Please check disk free space. File allocation error for %1</translation>
    </message>
    <message>
        <source>download_directory_does_not_exist</source>
        <translation>Download directory %1 does not exist for %2</translation>
    </message>
    <message>
        <source>do_not_have_permissions_to_write_to_directory</source>
        <translation>Don&apos;t have permissions to write to directory %1 for %2</translation>
    </message>
    <message>
        <source>cannot_create_file_in_directory</source>
        <translation>Can&apos;t create file in directory %1 for %2</translation>
    </message>
    <message>
        <source>unknown_file_error</source>
        <translation>Unknown file error for %1</translation>
    </message>
    <message>
        <source>unknown_error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>file_hash_not_returned_from_server</source>
        <translation>File hash not returned from server for %1</translation>
    </message>
    <message>
        <source>download_error_hash_does_not_match</source>
        <translation>Download error: hash doesn&apos;t match.</translation>
    </message>
    <message>
        <source>file_downloading_refused</source>
        <translation>File downloading refused. File: %1. Status: %2 (%3)</translation>
    </message>
    <message>
        <source>has_updates</source>
        <translation>Has Updates</translation>
    </message>
    <message>
        <source>all</source>
        <translation>All</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>not_downloaded</source>
        <translation>Not Downloaded</translation>
    </message>
    <message>
        <source>failed_to_create_path_to_store_file</source>
        <translation>Failed to create path to store file: %1</translation>
    </message>
    <message>
        <source>failed_to_rename_file</source>
        <translation>Failed to rename file %1</translation>
    </message>
    <message>
        <source>failed_to_delete_file</source>
        <translation>Failed to delete file %1</translation>
    </message>
    <message>
        <source>failed_to_rename_old_file</source>
        <translation>Failed to rename old file %1</translation>
    </message>
    <message>
        <source>failed_to_delete_old_file</source>
        <translation>Failed to delete old file %1</translation>
    </message>
    <message>
        <source>file_missing</source>
        <translation>File missing</translation>
    </message>
    <message>
        <source>error_deleting_file_no_external_storage_permissions</source>
        <translation>Error deleting file &quot;%0&quot;. Please grant external storage permissions.</translation>
    </message>
    <message>
        <source>error_deleting_file_opened_by_other_applications</source>
        <translation>Error deleting file &quot;%0&quot;. Please check it&apos;s not opened by other applications.</translation>
    </message>
    <message>
        <source>error_refreshing_library</source>
        <translation>Error refreshing library. Please check your internet connection.</translation>
    </message>
    <message>
        <source>some_files_failed_to_delete</source>
        <translation>Some of your files failed to delete. Click here to view error.</translation>
    </message>
    <message>
        <source>some_files_failed_to_update</source>
        <translation>Some of your files failed to update. Click here to view error.</translation>
    </message>
    <message>
        <source>some_files_failed_to_download</source>
        <translation>Some of your files failed to download. Click here to view error.</translation>
    </message>
    <message>
        <source>download_error</source>
        <translation>Download error: </translation>
    </message>
    <message>
        <source>files_failed_to_delete</source>
        <translation>Files failed to delete: </translation>
    </message>
    <message>
        <source>files_failed_to_update</source>
        <translation>Files failed to update: </translation>
    </message>
    <message>
        <source>files_failed_to_download</source>
        <translation>Files failed to download: </translation>
    </message>
    <message>
        <source>scanning_destination_folder</source>
        <translation>Scanning destination folder.</translation>
    </message>
    <message>
        <source>migrating_data</source>
        <translation>Migrating data.</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>change_language_message</source>
        <translation>Language will be changed after application restart</translation>
    </message>
    <message>
        <source>download_directory</source>
        <translation>Download Directory</translation>
    </message>
    <message>
        <source>number_of_simultaneous_downloads</source>
        <translation>Number of simultaneous downloads</translation>
    </message>
    <message>
        <source>updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>check_for_new_version_on_app_startup</source>
        <translation>Check for new version on app startup</translation>
    </message>
    <message>
        <source>check_update_availability_now</source>
        <translation>Check update availability now</translation>
    </message>
    <message>
        <source>if_files_in_the_library_have_changed</source>
        <translation>If files in the library have changed...</translation>
    </message>
    <message>
        <source>always_ask_before_replacing_old_files</source>
        <translation>Always ask before replacing old file(s)</translation>
    </message>
    <message>
        <source>auto_download_archive_old_files</source>
        <translation>Auto download, archive old file(s)</translation>
    </message>
    <message>
        <source>auto_download_replace_old_files</source>
        <translation>Auto download, replace old file(s)</translation>
    </message>
    <message>
        <source>additional_options</source>
        <translation>Additional options</translation>
    </message>
    <message>
        <source>use_builtin_pdf_reader</source>
        <translation>Use the built-in reader to open PDF files [BETA]</translation>
    </message>
    <message>
        <source>enable_logging</source>
        <translation>Enable logging to assist in improving the application</translation>
    </message>
    <message>
        <source>show_confirmation_when_deleting_file</source>
        <translation>Show confirmation when deleting a file</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>download_directory_is_not_writable</source>
        <translation>Download directory is not writable. Please select different one.</translation>
    </message>
    <message>
        <source>save_changes</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>sign_out</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>choose_viewer</source>
        <translation>Choose viewer</translation>
    </message>
    <message>
        <source>choose_viewer_message</source>
        <translation>Would you like to try the built-in PDF reader [BETA]?

Note: This preference can be changed later
via your settings.</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>no</source>
        <translation>No</translation>
    </message>
    <message>
        <source>delete_file</source>
        <translation>Delete File?</translation>
    </message>
    <message>
        <source>delete_file_confirmation</source>
        <translation>Are you sure you want to delete this file?</translation>
    </message>
    <message>
        <source>do_not_show_warning_again</source>
        <translation>Don&apos;t show me this warning again</translation>
    </message>
    <message>
        <source>delete_message</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>delete_collection</source>
        <translation>Delete collection</translation>
    </message>
    <message>
        <source>confirm_deletion</source>
        <translation>Confirm Deletion</translation>
    </message>
    <message>
        <source>edit_collection</source>
        <translation>Edit collection</translation>
    </message>
    <message>
        <source>create_collection</source>
        <translation>Create a collection</translation>
    </message>
    <message>
        <source>create_collection_to_group_titles</source>
        <translation>Create a collection to group your titles together.</translation>
    </message>
    <message>
        <source>enter_name</source>
        <translation>Enter name...</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>delete_сollection_confirmation</source>
        <translation>Are you sure you want permanently delete collection &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>duplicate_files_found</source>
        <translation>Duplicate Files Found</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>rename_old_file</source>
        <translation>Rename Old File</translation>
    </message>
    <message>
        <source>searching_folder</source>
        <translation>Searching folder...</translation>
    </message>
    <message>
        <source>searching_for_downloaded_files</source>
        <translation>Searching for downloaded files. Please wait.</translation>
    </message>
    <message>
        <source>search_finished</source>
        <translation>Search finished!</translation>
    </message>
    <message>
        <source>not_enough_free_space</source>
        <translation>Not enough free space</translation>
    </message>
    <message>
        <source>download_path_is_unavailable</source>
        <translation>Download path is unavailable. Please check settings and try again.</translation>
    </message>
    <message>
        <source>free_up_space_message</source>
        <translation>You are trying to update or download %1 worth of space and you only
have %2. Please free up space and try again.</translation>
    </message>
    <message>
        <source>try_again</source>
        <translation>Try Again</translation>
    </message>
    <message>
        <source>unselect_all</source>
        <translation>Unselect All</translation>
    </message>
    <message>
        <source>select_all</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>select_columns_to_display</source>
        <translation>Select which columns to display</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>thumbnail</source>
        <translation>Thumbnail</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>publisher</source>
        <translation>Publisher</translation>
    </message>
    <message>
        <source>rule_system</source>
        <translation>Rule system</translation>
    </message>
    <message>
        <source>files</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>last_updated</source>
        <translation>Last updated</translation>
    </message>
    <message>
        <source>no_updates_available</source>
        <translation>No updates available</translation>
    </message>
    <message>
        <source>update_available</source>
        <translation>Update Available!</translation>
    </message>
    <message>
        <source>downloading_update</source>
        <translation>Downloading Update. Please wait...</translation>
    </message>
    <message>
        <source>new_version_available</source>
        <translation>New version available! Update now?</translation>
    </message>
    <message>
        <source>update_now</source>
        <translation>Update Now</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>update_file</source>
        <translation>Update File</translation>
    </message>
    <message>
        <source>remember_my_choice</source>
        <translation>Remember my сhoice</translation>
    </message>
    <message>
        <source>do_not_update</source>
        <translation>Do not update</translation>
    </message>
    <message>
        <source>select_folder</source>
        <translation>Select folder</translation>
    </message>
    <message>
        <source>collections</source>
        <translation>Collections</translation>
    </message>
    <message>
        <source>manage_collections</source>
        <translation>Manage Collections</translation>
    </message>
    <message>
        <source>create_new_collection</source>
        <translation>Create New Collection</translation>
    </message>
    <message>
        <source>wrong_key</source>
        <translation>Wrong Key. Please try to re-enter the key.</translation>
    </message>
    <message>
        <source>welcome_to_the</source>
        <translation>Welcome to the</translation>
    </message>
    <message>
        <source>library_app</source>
        <translation>Library App</translation>
    </message>
    <message>
        <source>promo_message</source>
        <translation>Easily sync your library from Tamarindhall and all Veltranor sites.
To get started, link to your online account by entering an Application Key
below.</translation>
    </message>
    <message>
        <source>login_information_message</source>
        <translation>(Log in to Tamarindhall using the same email/password as for any other Veltranor site)</translation>
    </message>
    <message>
        <source>enter_login_here</source>
        <translation>Enter your login here</translation>
    </message>
    <message>
        <source>hide_password</source>
        <translation>Hide password</translation>
    </message>
    <message>
        <source>show_password</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>enter_password_here</source>
        <translation>Enter your password here</translation>
    </message>
    <message>
        <source>enter_login_and_password</source>
        <translation>Enter login and password, or application key</translation>
    </message>
    <message>
        <source>application_key</source>
        <translation>Application Key:</translation>
    </message>
    <message>
        <source>or</source>
        <translation>Or</translation>
    </message>
    <message>
        <source>enter_key</source>
        <translation>Enter key...</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>log_in</source>
        <translation>Log In</translation>
    </message>
    <message>
        <source>search</source>
        <translation>Search...</translation>
    </message>
    <message>
        <source>new_to_old</source>
        <translation>New to Old</translation>
    </message>
    <message>
        <source>old_to_new</source>
        <translation>Old to New</translation>
    </message>
    <message>
        <source>title_a_z</source>
        <translation>Title A-Z</translation>
    </message>
    <message>
        <source>title_z_a</source>
        <translation>Title Z-A</translation>
    </message>
    <message>
        <source>publisher_a_z</source>
        <translation>Publisher A-Z</translation>
    </message>
    <message>
        <source>publisher_z_a</source>
        <translation>Publisher Z-A</translation>
    </message>
    <message>
        <source>rule_system_a_z</source>
        <translation>Rule System A-Z</translation>
    </message>
    <message>
        <source>rule_system_z_a</source>
        <translation>Rule System Z-A</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>unknown_status</source>
        <translation>Unknown Status</translation>
    </message>
    <message>
        <source>errors</source>
        <translation>Error(s)</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>pdfViewer</source>
        <translation>PDF Viewer</translation>
    </message>
    <message>
        <source>back_to_reader</source>
        <translation>Back to Reader</translation>
    </message>
    <message>
        <source>find_text</source>
        <translation>Find text</translation>
    </message>
    <message>
        <source>of</source>
        <translation>Of</translation>
    </message>
    <message>
        <source>download_file_message_desktop</source>
        <translation>File &quot;%1&quot; already exists. Which would you like to do?</translation>
    </message>
    <message>
        <source>download_file_message_mobile</source>
        <translation>File &quot;%1&quot; already exists. What would you like to do?</translation>
    </message>
    <message>
        <source>update_file_message_desktop</source>
        <translation>File &quot;%1&quot; is already in your library. Which would you like to do?</translation>
    </message>
    <message>
        <source>update_file_message_mobile</source>
        <translation>File &quot;%1&quot; is already in your library. What would you like to do?</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>back_to_top</source>
        <translation>Back to Top</translation>
    </message>
    <message>
        <source>invalid_server_response</source>
        <translation>Invalid server response.</translation>
    </message>
    <message>
        <source>no_match_for_account_message</source>
        <translation>No match for email or password. %1Click here%2 to create an account or reset your password.</translation>
    </message>
    <message>
        <source>fit_to_width</source>
        <translation>Fit to Width</translation>
    </message>
    <message>
        <source>fit_full_page</source>
        <translation>Fit full page</translation>
    </message>
    <message>
        <source>one_page</source>
        <translation>One page</translation>
    </message>
    <message>
        <source>two_pages</source>
        <translation>Two pages</translation>
    </message>
    <message>
        <source>pdf_password_protected</source>
        <translation>This PDF file is protected by a password and cannot be shown.</translation>
    </message>
    <message>
        <source>pdf_damaged</source>
        <translation>This file is damaged or is not a PDF file.</translation>
    </message>
    <message>
        <source>pdf_cannot_be_opened</source>
        <translation>This file cannot be opened: it is missing or cannot be read.</translation>
    </message>
    <message>
        <source>english_native_language_name</source>
        <translation>English</translation>
    </message>
    <message>
        <source>russian_native_language_name</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>german_native_language_name</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>french_native_language_name</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>spanish_native_language_name</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>italian_native_language_name</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>portuguese_native_language_name</source>
        <translation>Portuguese</translation>
    </message>
    <message>
        <source>date_format</source>
        <translation>MMMM dd, yyyy</translation>
    </message>
    <message>
        <source>connection_closed_early</source>
        <translation>The connection closed before the download was complete.</translation>
    </message>
    <message>
        <source>settings_not_saved</source>
        <translation>Your settings could not be saved. Changes apply only until the program closes.</translation>
    </message>
    <message>
        <source>library_not_saved</source>
        <translation>Your library could not be saved to disk. Please check disk free space and write permissions.</translation>
    </message>
    <message>
        <source>collections_not_saved</source>
        <translation>Your collections could not be saved to disk. Please check disk free space and write permissions.</translation>
    </message>
</context>
</TS>
