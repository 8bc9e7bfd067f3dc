<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>L10n</name>
    <message>
        <source>about</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>largest_download_store</source>
        <translation>Der größte Download-Shop für Tabletop-Spiele</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>open_file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>open_directory</source>
        <translation>Verzeichnis öffnen</translation>
    </message>
    <message>
        <source>open_images_formats</source>
        <translation>Bilder (*.pdf)</translation>
    </message>
    <message>
        <source>failed_to_add_new_collection</source>
        <translation>Neue Sammlung konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>failed_to_remove_collection</source>
        <translation>Sammlung „%1“ konnte nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>failed_to_rename_collection</source>
        <translation>Sammlung „%1“ konnte nicht umbenannt werden: %2</translation>
    </message>
    <message>
        <source>failed_to_add_product_to_collection</source>
        <translation>Produkt konnte nicht zur Sammlung „%1“ hinzugefügt werden: %2</translation>
    </message>
    <message>
        <source>failed_to_remove_product_from_collection</source>
        <translation>Produkt konnte nicht aus der Sammlung „%1“ entfernt werden: %2</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>stop_downloading</source>
        <translation>Download stoppen</translation>
    </message>
    <message>
        <source>download_all</source>
        <translation>Alle herunterladen</translation>
    </message>
    <message>
        <source>download_selected</source>
        <translation>Auswahl herunterladen</translation>
    </message>
    <message>
        <source>show_application_window</source>
        <translation>Programmfenster anzeigen</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>hide_to_tray_message</source>
        <translation>Das Programm läuft im Infobereich weiter. Um es zu beenden, wählen Sie „Beenden“ im Kontextmenü seines Symbols im Infobereich.</translation>
    </message>
    <message>
        <source>welcome</source>
        <translation>Willkommen, %1!</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>Wird geprüft...</translation>
    </message>
    <message>
        <source>sync_library_data</source>
        <translation>Bibliothek synchronisieren</translation>
    </message>
    <message>
        <source>updating_library_message</source>
        <translation>Einen Moment bitte: Wir gleichen Ihre Bibliothek mit Ihrer Veltranor-Onlinebibliothek ab.</translation>
    </message>
    <message>
        <source>failed_to_get_download_url</source>
        <translation>Download-URL für %1 konnte nicht abgerufen werden</translation>
    </message>
    <message>
        <source>file_allocation_error</source>
        <translation>Bitte prüfen Sie den freien Speicherplatz. Fehler beim Anlegen der Datei für %1</translation>
    </message>
    <message>
        <source>download_directory_does_not_exist</source>
        <translation>Downloadverzeichnis %1 für %2 existiert nicht</translation>
    </message>
    <message>
        <source>do_not_have_permissions_to_write_to_directory</source>
        <translation>Keine Schreibrechte im Verzeichnis %1 für %2</translation>
    </message>
    <message>
        <source>cannot_create_file_in_directory</source>
        <translation>Datei im Verzeichnis %1 für %2 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>unknown_file_error</source>
        <translation>Unbekannter Dateifehler bei %1</translation>
    </message>
    <message>
        <source>unknown_error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>file_hash_not_returned_from_server</source>
        <translation>Der Server hat keine Prüfsumme für %1 geliefert</translation>
    </message>
    <message>
        <source>download_error_hash_does_not_match</source>
        <translation>Downloadfehler: Prüfsumme stimmt nicht überein.</translation>
    </message>
    <message>
        <source>file_downloading_refused</source>
        <translation>Download abgelehnt. Datei: %1. Status: %2 (%3)</translation>
    </message>
    <message>
        <source>has_updates</source>
        <translation>Mit Updates</translation>
    </message>
    <message>
        <source>all</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>Heruntergeladen</translation>
    </message>
    <message>
        <source>not_downloaded</source>
        <translation>Nicht heruntergeladen</translation>
    </message>
    <message>
        <source>failed_to_create_path_to_store_file</source>
        <translation>Speicherpfad für die Datei konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>failed_to_rename_file</source>
        <translation>Datei %1 konnte nicht umbenannt werden</translation>
    </message>
    <message>
        <source>failed_to_delete_file</source>
        <translation>Datei %1 konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>failed_to_rename_old_file</source>
        <translation>Alte Datei %1 konnte nicht umbenannt werden</translation>
    </message>
    <message>
        <source>failed_to_delete_old_file</source>
        <translation>Alte Datei %1 konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>file_missing</source>
        <translation>Datei fehlt</translation>
    </message>
    <message>
        <source>error_deleting_file_no_external_storage_permissions</source>
        <translation>Fehler beim Löschen der Datei „%0“. Bitte erteilen Sie die Berechtigung für den externen Speicher.</translation>
    </message>
    <message>
        <source>error_deleting_file_opened_by_other_applications</source>
        <translation>Fehler beim Löschen der Datei „%0“. Bitte prüfen Sie, ob sie in einem anderen Programm geöffnet ist.</translation>
    </message>
    <message>
        <source>error_refreshing_library</source>
        <translation>Fehler beim Aktualisieren der Bibliothek. Bitte prüfen Sie Ihre Internetverbindung.</translation>
    </message>
    <message>
        <source>some_files_failed_to_delete</source>
        <translation>Einige Ihrer Dateien konnten nicht gelöscht werden. Klicken Sie hier, um den Fehler anzuzeigen.</translation>
    </message>
    <message>
        <source>some_files_failed_to_update</source>
        <translation>Einige Ihrer Dateien konnten nicht aktualisiert werden. Klicken Sie hier, um den Fehler anzuzeigen.</translation>
    </message>
    <message>
        <source>some_files_failed_to_download</source>
        <translation>Einige Ihrer Dateien konnten nicht heruntergeladen werden. Klicken Sie hier, um den Fehler anzuzeigen.</translation>
    </message>
    <message>
        <source>download_error</source>
        <translation>Downloadfehler: </translation>
    </message>
    <message>
        <source>files_failed_to_delete</source>
        <translation>Nicht gelöschte Dateien: </translation>
    </message>
    <message>
        <source>files_failed_to_update</source>
        <translation>Nicht aktualisierte Dateien: </translation>
    </message>
    <message>
        <source>files_failed_to_download</source>
        <translation>Nicht heruntergeladene Dateien: </translation>
    </message>
    <message>
        <source>scanning_destination_folder</source>
        <translation>Zielordner wird durchsucht.</translation>
    </message>
    <message>
        <source>migrating_data</source>
        <translation>Daten werden migriert.</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>change_language_message</source>
        <translation>Die Sprache wird nach einem Neustart des Programms geändert</translation>
    </message>
    <message>
        <source>download_directory</source>
        <translation>Downloadverzeichnis</translation>
    </message>
    <message>
        <source>number_of_simultaneous_downloads</source>
        <translation>Anzahl gleichzeitiger Downloads</translation>
    </message>
    <message>
        <source>updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>check_for_new_version_on_app_startup</source>
        <translation>Beim Programmstart nach einer neuen Version suchen</translation>
    </message>
    <message>
        <source>check_update_availability_now</source>
        <translation>Jetzt nach Updates suchen</translation>
    </message>
    <message>
        <source>if_files_in_the_library_have_changed</source>
        <translation>Wenn sich Dateien in der Bibliothek geändert haben...</translation>
    </message>
    <message>
        <source>always_ask_before_replacing_old_files</source>
        <translation>Vor dem Ersetzen alter Dateien immer fragen</translation>
    </message>
    <message>
        <source>auto_download_archive_old_files</source>
        <translation>Automatisch herunterladen, alte Dateien archivieren</translation>
    </message>
    <message>
        <source>auto_download_replace_old_files</source>
        <translation>Automatisch herunterladen, alte Dateien ersetzen</translation>
    </message>
    <message>
        <source>additional_options</source>
        <translation>Weitere Optionen</translation>
    </message>
    <message>
        <source>use_builtin_pdf_reader</source>
        <translation>PDF-Dateien mit dem integrierten Reader öffnen [BETA]</translation>
    </message>
    <message>
        <source>enable_logging</source>
        <translation>Protokollierung aktivieren, um bei der Verbesserung des Programms zu helfen</translation>
    </message>
    <message>
        <source>show_confirmation_when_deleting_file</source>
        <translation>Vor dem Löschen einer Datei nachfragen</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>download_directory_is_not_writable</source>
        <translation>Das Downloadverzeichnis ist nicht beschreibbar. Bitte wählen Sie ein anderes.</translation>
    </message>
    <message>
        <source>save_changes</source>
        <translation>Änderungen speichern</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>sign_out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>choose_viewer</source>
        <translation>Anzeigeprogramm wählen</translation>
    </message>
    <message>
        <source>choose_viewer_message</source>
        <translation>Möchten Sie den integrierten PDF-Reader [BETA] ausprobieren?

Hinweis: Sie können diese Wahl später
in den Einstellungen ändern.</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>no</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>delete_file</source>
        <translation>Datei löschen?</translation>
    </message>
    <message>
        <source>delete_file_confirmation</source>
        <translation>Möchten Sie diese Datei wirklich löschen?</translation>
    </message>
    <message>
        <source>do_not_show_warning_again</source>
        <translation>Diese Warnung nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>delete_message</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>delete_collection</source>
        <translation>Sammlung löschen</translation>
    </message>
    <message>
        <source>confirm_deletion</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>edit_collection</source>
        <translation>Sammlung bearbeiten</translation>
    </message>
    <message>
        <source>create_collection</source>
        <translation>Sammlung anlegen</translation>
    </message>
    <message>
        <source>create_collection_to_group_titles</source>
        <translation>Legen Sie eine Sammlung an, um Ihre Titel zu gruppieren.</translation>
    </message>
    <message>
        <source>enter_name</source>
        <translation>Name eingeben...</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>delete_сollection_confirmation</source>
        <translation>Möchten Sie die Sammlung „%1“ wirklich endgültig löschen?</translation>
    </message>
    <message>
        <source>duplicate_files_found</source>
        <translation>Doppelte Dateien gefunden</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>rename_old_file</source>
        <translation>Alte Datei umbenennen</translation>
    </message>
    <message>
        <source>searching_folder</source>
        <translation>Ordner wird durchsucht...</translation>
    </message>
    <message>
        <source>searching_for_downloaded_files</source>
        <translation>Heruntergeladene Dateien werden gesucht. Bitte warten.</translation>
    </message>
    <message>
        <source>search_finished</source>
        <translation>Suche abgeschlossen!</translation>
    </message>
    <message>
        <source>not_enough_free_space</source>
        <translation>Nicht genügend Speicherplatz</translation>
    </message>
    <message>
        <source>download_path_is_unavailable</source>
        <translation>Der Downloadpfad ist nicht verfügbar. Bitte prüfen Sie die Einstellungen und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>free_up_space_message</source>
        <translation>Sie möchten %1 aktualisieren oder herunterladen, es sind aber nur
%2 frei. Bitte geben Sie Speicherplatz frei und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>try_again</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>unselect_all</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>select_all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>select_columns_to_display</source>
        <translation>Anzuzeigende Spalten auswählen</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>thumbnail</source>
        <translation>Vorschaubild</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>publisher</source>
        <translation>Verlag</translation>
    </message>
    <message>
        <source>rule_system</source>
        <translation>Regelsystem</translation>
    </message>
    <message>
        <source>files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>last_updated</source>
        <translation>Zuletzt aktualisiert</translation>
    </message>
    <message>
        <source>no_updates_available</source>
        <translation>Keine Updates verfügbar</translation>
    </message>
    <message>
        <source>update_available</source>
        <translation>Update verfügbar!</translation>
    </message>
    <message>
        <source>downloading_update</source>
        <translation>Update wird heruntergeladen. Bitte warten...</translation>
    </message>
    <message>
        <source>new_version_available</source>
        <translation>Neue Version verfügbar! Jetzt aktualisieren?</translation>
    </message>
    <message>
        <source>update_now</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>update_file</source>
        <translation>Datei aktualisieren</translation>
    </message>
    <message>
        <source>remember_my_choice</source>
        <translation>Auswahl merken</translation>
    </message>
    <message>
        <source>do_not_update</source>
        <translation>Nicht aktualisieren</translation>
    </message>
    <message>
        <source>select_folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>collections</source>
        <translation>Sammlungen</translation>
    </message>
    <message>
        <source>manage_collections</source>
        <translation>Sammlungen verwalten</translation>
    </message>
    <message>
        <source>create_new_collection</source>
        <translation>Neue Sammlung anlegen</translation>
    </message>
    <message>
        <source>wrong_key</source>
        <translation>Falscher Schlüssel. Bitte geben Sie den Schlüssel erneut ein.</translation>
    </message>
    <message>
        <source>welcome_to_the</source>
        <translation>Willkommen in der</translation>
    </message>
    <message>
        <source>library_app</source>
        <translation>Bibliotheks-App</translation>
    </message>
    <message>
        <source>promo_message</source>
        <translation>Synchronisieren Sie Ihre Bibliothek von Tamarindhall und allen Veltranor-Seiten ganz einfach.
Verknüpfen Sie zunächst Ihr Onlinekonto, indem Sie unten einen Anwendungsschlüssel
eingeben.</translation>
    </message>
    <message>
        <source>login_information_message</source>
        <translation>(Melden Sie sich bei Tamarindhall mit derselben E-Mail-Adresse und demselben Passwort an wie bei jeder anderen Veltranor-Seite)</translation>
    </message>
    <message>
        <source>enter_login_here</source>
        <translation>Anmeldename hier eingeben</translation>
    </message>
    <message>
        <source>hide_password</source>
        <translation>Passwort verbergen</translation>
    </message>
    <message>
        <source>show_password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>enter_password_here</source>
        <translation>Passwort hier eingeben</translation>
    </message>
    <message>
        <source>enter_login_and_password</source>
        <translation>Anmeldename und Passwort oder Anwendungsschlüssel eingeben</translation>
    </message>
    <message>
        <source>application_key</source>
        <translation>Anwendungsschlüssel:</translation>
    </message>
    <message>
        <source>or</source>
        <translation>Oder</translation>
    </message>
    <message>
        <source>enter_key</source>
        <translation>Schlüssel eingeben...</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>log_in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>search</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <source>new_to_old</source>
        <translation>Neueste zuerst</translation>
    </message>
    <message>
        <source>old_to_new</source>
        <translation>Älteste zuerst</translation>
    </message>
    <message>
        <source>title_a_z</source>
        <translation>Titel A-Z</translation>
    </message>
    <message>
        <source>title_z_a</source>
        <translation>Titel Z-A</translation>
    </message>
    <message>
        <source>publisher_a_z</source>
        <translation>Verlag A-Z</translation>
    </message>
    <message>
        <source>publisher_z_a</source>
        <translation>Verlag Z-A</translation>
    </message>
    <message>
        <source>rule_system_a_z</source>
        <translation>Regelsystem A-Z</translation>
    </message>
    <message>
        <source>rule_system_z_a</source>
        <translation>Regelsystem Z-A</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>unknown_status</source>
        <translation>Unbekannter Status</translation>
    </message>
    <message>
        <source>errors</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>pdfViewer</source>
        <translation>PDF-Anzeige</translation>
    </message>
    <message>
        <source>back_to_reader</source>
        <translation>Zurück zum Reader</translation>
    </message>
    <message>
        <source>find_text</source>
        <translation>Text suchen</translation>
    </message>
    <message>
        <source>of</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>download_file_message_desktop</source>
        <translation>Die Datei „%1“ ist bereits vorhanden. Was möchten Sie tun?</translation>
    </message>
    <message>
        <source>download_file_message_mobile</source>
        <translation>Datei „%1“ existiert bereits. Was möchten Sie tun?</translation>
    </message>
    <message>
        <source>update_file_message_desktop</source>
        <translation>Die Datei „%1“ ist bereits in Ihrer Bibliothek. Was möchten Sie tun?</translation>
    </message>
    <message>
        <source>update_file_message_mobile</source>
        <translation>Datei „%1“ ist schon in Ihrer Bibliothek. Was möchten Sie tun?</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Bibliothek</translation>
    </message>
    <message>
        <source>back_to_top</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>invalid_server_response</source>
        <translation>Ungültige Antwort vom Server.</translation>
    </message>
    <message>
        <source>no_match_for_account_message</source>
        <translation>E-Mail-Adresse oder Passwort ist falsch. %1Klicken Sie hier%2, um ein Konto anzulegen oder Ihr Passwort zurückzusetzen.</translation>
    </message>
    <message>
        <source>fit_to_width</source>
        <translation>An Breite anpassen</translation>
    </message>
    <message>
        <source>fit_full_page</source>
        <translation>Ganze Seite</translation>
    </message>
    <message>
        <source>one_page</source>
        <translation>Eine Seite</translation>
    </message>
    <message>
        <source>two_pages</source>
        <translation>Zwei Seiten</translation>
    </message>
    <message>
        <source>pdf_password_protected</source>
        <translation>Diese PDF-Datei ist durch ein Passwort geschützt und kann nicht angezeigt werden.</translation>
    </message>
    <message>
        <source>pdf_damaged</source>
        <translation>Diese Datei ist beschädigt oder keine PDF-Datei.</translation>
    </message>
    <message>
        <source>pdf_cannot_be_opened</source>
        <translation>Diese Datei kann nicht geöffnet werden: Sie fehlt oder kann nicht gelesen werden.</translation>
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
        <translation>Português</translation>
    </message>
    <message>
        <source>date_format</source>
        <translation>d. MMMM yyyy</translation>
    </message>
    <message>
        <source>connection_closed_early</source>
        <translation>Die Verbindung wurde getrennt, bevor der Download abgeschlossen war.</translation>
    </message>
    <message>
        <source>settings_not_saved</source>
        <translation>Ihre Einstellungen konnten nicht gespeichert werden. Änderungen gelten nur, bis das Programm beendet wird.</translation>
    </message>
    <message>
        <source>library_not_saved</source>
        <translation>Ihre Bibliothek konnte nicht auf dem Datenträger gespeichert werden. Bitte prüfen Sie den freien Speicherplatz und die Schreibrechte.</translation>
    </message>
    <message>
        <source>collections_not_saved</source>
        <translation>Ihre Sammlungen konnten nicht auf dem Datenträger gespeichert werden. Bitte prüfen Sie den freien Speicherplatz und die Schreibrechte.</translation>
    </message>
</context>
</TS>
