<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>L10n</name>
    <message>
        <source>about</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>largest_download_store</source>
        <translation>Il più grande negozio di giochi di ruolo e da tavolo da scaricare</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Versione</translation>
    </message>
    <message>
        <source>open_file</source>
        <translation>Apri file</translation>
    </message>
    <message>
        <source>open_directory</source>
        <translation>Apri cartella</translation>
    </message>
    <message>
        <source>open_images_formats</source>
        <translation>Immagini (*.pdf)</translation>
    </message>
    <message>
        <source>failed_to_add_new_collection</source>
        <translation>Impossibile creare la raccolta: %1</translation>
    </message>
    <message>
        <source>failed_to_remove_collection</source>
        <translation>Impossibile eliminare la raccolta &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>failed_to_rename_collection</source>
        <translation>Impossibile rinominare la raccolta &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>failed_to_add_product_to_collection</source>
        <translation>Impossibile aggiungere il prodotto alla raccolta &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>failed_to_remove_product_from_collection</source>
        <translation>Impossibile rimuovere il prodotto dalla raccolta &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Sconosciuto</translation>
    </message>
    <message>
        <source>stop_downloading</source>
        <translation>Interrompi download</translation>
    </message>
    <message>
        <source>download_all</source>
        <translation>Scarica tutto</translation>
    </message>
    <message>
        <source>download_selected</source>
        <translation>Scarica selezionati</translation>
    </message>
    <message>
        <source>show_application_window</source>
        <translation>Mostra la finestra dell&apos;applicazione</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>hide_to_tray_message</source>
        <translation>Il programma continuerà a funzionare nell&apos;area di notifica. Per chiuderlo, scegli Esci nel menu contestuale della sua icona nell&apos;area di notifica.</translation>
    </message>
    <message>
        <source>welcome</source>
        <translation>Ciao, %1!</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>Completato</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>Verifica...</translation>
    </message>
    <message>
        <source>sync_library_data</source>
        <translation>Sincronizza libreria</translation>
    </message>
    <message>
        <source>updating_library_message</source>
        <translation>Attendi qualche istante mentre aggiorniamo la tua libreria in modo che corrisponda alla tua libreria online Veltranor.</translation>
    </message>
    <message>
        <source>failed_to_get_download_url</source>
        <translation>Impossibile ottenere l&apos;URL di download per %1</translation>
    </message>
    <message>
        <source>file_allocation_error</source>
        <translation>Controlla lo spazio libero su disco. Errore di allocazione del file per %1</translation>
    </message>
    <message>
        <source>download_directory_does_not_exist</source>
        <translation>La cartella di download %1 non esiste per %2</translation>
    </message>
    <message>
        <source>do_not_have_permissions_to_write_to_directory</source>
        <translation>Permessi insufficienti per scrivere nella cartella %1 per %2</translation>
    </message>
    <message>
        <source>cannot_create_file_in_directory</source>
        <translation>Impossibile creare il file nella cartella %1 per %2</translation>
    </message>
    <message>
        <source>unknown_file_error</source>
        <translation>Errore sconosciuto del file per %1</translation>
    </message>
    <message>
        <source>unknown_error</source>
        <translation>Errore sconosciuto</translation>
    </message>
    <message>
        <source>file_hash_not_returned_from_server</source>
        <translation>Il server non ha restituito il checksum per %1</translation>
    </message>
    <message>
        <source>download_error_hash_does_not_match</source>
        <translation>Errore di download: il checksum non corrisponde.</translation>
    </message>
    <message>
        <source>file_downloading_refused</source>
        <translation>Download rifiutato. File: %1. Stato: %2 (%3)</translation>
    </message>
    <message>
        <source>has_updates</source>
        <translation>Con aggiornamenti</translation>
    </message>
    <message>
        <source>all</source>
        <translation>Tutti</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>Scaricato</translation>
    </message>
    <message>
        <source>not_downloaded</source>
        <translation>Non scaricato</translation>
    </message>
    <message>
        <source>failed_to_create_path_to_store_file</source>
        <translation>Impossibile creare il percorso per salvare il file: %1</translation>
    </message>
    <message>
        <source>failed_to_rename_file</source>
        <translation>Impossibile rinominare il file %1</translation>
    </message>
    <message>
        <source>failed_to_delete_file</source>
        <translation>Impossibile eliminare il file %1</translation>
    </message>
    <message>
        <source>failed_to_rename_old_file</source>
        <translation>Impossibile rinominare il vecchio file %1</translation>
    </message>
    <message>
        <source>failed_to_delete_old_file</source>
        <translation>Impossibile eliminare il vecchio file %1</translation>
    </message>
    <message>
        <source>file_missing</source>
        <translation>File mancante</translation>
    </message>
    <message>
        <source>error_deleting_file_no_external_storage_permissions</source>
        <translation>Errore durante l&apos;eliminazione del file &quot;%0&quot;. Concedi l&apos;autorizzazione per la memoria esterna.</translation>
    </message>
    <message>
        <source>error_deleting_file_opened_by_other_applications</source>
        <translation>Errore durante l&apos;eliminazione del file &quot;%0&quot;. Verifica che non sia aperto in altre applicazioni.</translation>
    </message>
    <message>
        <source>error_refreshing_library</source>
        <translation>Errore durante l&apos;aggiornamento della libreria. Controlla la connessione a Internet.</translation>
    </message>
    <message>
        <source>some_files_failed_to_delete</source>
        <translation>Non è stato possibile eliminare alcuni file. Fai clic qui per vedere l&apos;errore.</translation>
    </message>
    <message>
        <source>some_files_failed_to_update</source>
        <translation>Non è stato possibile aggiornare alcuni file. Fai clic qui per vedere l&apos;errore.</translation>
    </message>
    <message>
        <source>some_files_failed_to_download</source>
        <translation>Non è stato possibile scaricare alcuni file. Fai clic qui per vedere l&apos;errore.</translation>
    </message>
    <message>
        <source>download_error</source>
        <translation>Errore di download: </translation>
    </message>
    <message>
        <source>files_failed_to_delete</source>
        <translation>File non eliminati: </translation>
    </message>
    <message>
        <source>files_failed_to_update</source>
        <translation>File non aggiornati: </translation>
    </message>
    <message>
        <source>files_failed_to_download</source>
        <translation>File non scaricati: </translation>
    </message>
    <message>
        <source>scanning_destination_folder</source>
        <translation>Analisi della cartella di destinazione.</translation>
    </message>
    <message>
        <source>migrating_data</source>
        <translation>Migrazione dei dati.</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>change_language_message</source>
        <translation>La lingua verrà cambiata al riavvio dell&apos;applicazione</translation>
    </message>
    <message>
        <source>download_directory</source>
        <translation>Cartella di download</translation>
    </message>
    <message>
        <source>number_of_simultaneous_downloads</source>
        <translation>Numero di download simultanei</translation>
    </message>
    <message>
        <source>updates</source>
        <translation>Aggiornamenti</translation>
    </message>
    <message>
        <source>check_for_new_version_on_app_startup</source>
        <translation>Cerca una nuova versione all&apos;avvio</translation>
    </message>
    <message>
        <source>check_update_availability_now</source>
        <translation>Cerca aggiornamenti ora</translation>
    </message>
    <message>
        <source>if_files_in_the_library_have_changed</source>
        <translation>Se i file della libreria sono cambiati...</translation>
    </message>
    <message>
        <source>always_ask_before_replacing_old_files</source>
        <translation>Chiedi sempre prima di sostituire i vecchi file</translation>
    </message>
    <message>
        <source>auto_download_archive_old_files</source>
        <translation>Scarica automaticamente, archivia i vecchi file</translation>
    </message>
    <message>
        <source>auto_download_replace_old_files</source>
        <translation>Scarica automaticamente, sostituisci i vecchi file</translation>
    </message>
    <message>
        <source>additional_options</source>
        <translation>Altre opzioni</translation>
    </message>
    <message>
        <source>use_builtin_pdf_reader</source>
        <translation>Usa il lettore integrato per aprire i file PDF [BETA]</translation>
    </message>
    <message>
        <source>enable_logging</source>
        <translation>Attiva il registro per aiutarci a migliorare l&apos;applicazione</translation>
    </message>
    <message>
        <source>show_confirmation_when_deleting_file</source>
        <translation>Chiedi conferma prima di eliminare un file</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Attenzione</translation>
    </message>
    <message>
        <source>download_directory_is_not_writable</source>
        <translation>Impossibile scrivere nella cartella di download. Selezionane un&apos;altra.</translation>
    </message>
    <message>
        <source>save_changes</source>
        <translation>Salva modifiche</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>sign_out</source>
        <translation>Esci dall&apos;account</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>choose_viewer</source>
        <translation>Scegli visualizzatore</translation>
    </message>
    <message>
        <source>choose_viewer_message</source>
        <translation>Vuoi provare il lettore PDF integrato [BETA]?

Nota: potrai cambiare questa preferenza in seguito
nelle impostazioni.</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>no</source>
        <translation>No</translation>
    </message>
    <message>
        <source>delete_file</source>
        <translation>Eliminare il file?</translation>
    </message>
    <message>
        <source>delete_file_confirmation</source>
        <translation>Vuoi davvero eliminare questo file?</translation>
    </message>
    <message>
        <source>do_not_show_warning_again</source>
        <translation>Non mostrare più questo avviso</translation>
    </message>
    <message>
        <source>delete_message</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>delete_collection</source>
        <translation>Elimina raccolta</translation>
    </message>
    <message>
        <source>confirm_deletion</source>
        <translation>Conferma eliminazione</translation>
    </message>
    <message>
        <source>edit_collection</source>
        <translation>Modifica raccolta</translation>
    </message>
    <message>
        <source>create_collection</source>
        <translation>Crea una raccolta</translation>
    </message>
    <message>
        <source>create_collection_to_group_titles</source>
        <translation>Crea una raccolta per raggruppare i tuoi titoli.</translation>
    </message>
    <message>
        <source>enter_name</source>
        <translation>Inserisci un nome...</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation>Conferma</translation>
    </message>
    <message>
        <source>delete_сollection_confirmation</source>
        <translation>Vuoi davvero eliminare definitivamente la raccolta &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>duplicate_files_found</source>
        <translation>Trovati file duplicati</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>Salta</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>Sovrascrivi</translation>
    </message>
    <message>
        <source>rename_old_file</source>
        <translation>Rinomina vecchio</translation>
    </message>
    <message>
        <source>searching_folder</source>
        <translation>Ricerca nella cartella...</translation>
    </message>
    <message>
        <source>searching_for_downloaded_files</source>
        <translation>Ricerca dei file scaricati in corso. Attendere.</translation>
    </message>
    <message>
        <source>search_finished</source>
        <translation>Ricerca completata!</translation>
    </message>
    <message>
        <source>not_enough_free_space</source>
        <translation>Spazio libero insufficiente</translation>
    </message>
    <message>
        <source>download_path_is_unavailable</source>
        <translation>Il percorso di download non è disponibile. Controlla le impostazioni e riprova.</translation>
    </message>
    <message>
        <source>free_up_space_message</source>
        <translation>Stai cercando di aggiornare o scaricare %1, ma lo spazio libero è
solo %2. Libera spazio e riprova.</translation>
    </message>
    <message>
        <source>try_again</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>unselect_all</source>
        <translation>Deseleziona tutto</translation>
    </message>
    <message>
        <source>select_all</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message>
        <source>select_columns_to_display</source>
        <translation>Scegli le colonne da visualizzare</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>Sincronizza</translation>
    </message>
    <message>
        <source>thumbnail</source>
        <translation>Miniatura</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Titolo</translation>
    </message>
    <message>
        <source>publisher</source>
        <translation>Editore</translation>
    </message>
    <message>
        <source>rule_system</source>
        <translation>Sistema di regole</translation>
    </message>
    <message>
        <source>files</source>
        <translation>File</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Azioni</translation>
    </message>
    <message>
        <source>last_updated</source>
        <translation>Ultimo aggiornamento</translation>
    </message>
    <message>
        <source>no_updates_available</source>
        <translation>Nessun aggiornamento disponibile</translation>
    </message>
    <message>
        <source>update_available</source>
        <translation>Aggiornamento disponibile!</translation>
    </message>
    <message>
        <source>downloading_update</source>
        <translation>Download dell&apos;aggiornamento in corso. Attendere...</translation>
    </message>
    <message>
        <source>new_version_available</source>
        <translation>Nuova versione disponibile! Aggiornare ora?</translation>
    </message>
    <message>
        <source>update_now</source>
        <translation>Aggiorna ora</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Più tardi</translation>
    </message>
    <message>
        <source>update_file</source>
        <translation>Aggiorna file</translation>
    </message>
    <message>
        <source>remember_my_choice</source>
        <translation>Ricorda la mia scelta</translation>
    </message>
    <message>
        <source>do_not_update</source>
        <translation>Non aggiornare</translation>
    </message>
    <message>
        <source>select_folder</source>
        <translation>Seleziona cartella</translation>
    </message>
    <message>
        <source>collections</source>
        <translation>Raccolte</translation>
    </message>
    <message>
        <source>manage_collections</source>
        <translation>Gestisci raccolte</translation>
    </message>
    <message>
        <source>create_new_collection</source>
        <translation>Crea nuova raccolta</translation>
    </message>
    <message>
        <source>wrong_key</source>
        <translation>Chiave errata. Prova a inserire di nuovo la chiave.</translation>
    </message>
    <message>
        <source>welcome_to_the</source>
        <translation>Benvenuto nell&apos;app</translation>
    </message>
    <message>
        <source>library_app</source>
        <translation>Libreria</translation>
    </message>
    <message>
        <source>promo_message</source>
        <translation>Sincronizza facilmente la tua libreria di Tamarindhall e di tutti i siti Veltranor.
Per iniziare, collega il tuo account online inserendo una chiave applicazione
qui sotto.</translation>
    </message>
    <message>
        <source>login_information_message</source>
        <translation>(Accedi a Tamarindhall con la stessa email e password che usi per qualsiasi altro sito Veltranor)</translation>
    </message>
    <message>
        <source>enter_login_here</source>
        <translation>Inserisci qui il tuo nome utente</translation>
    </message>
    <message>
        <source>hide_password</source>
        <translation>Nascondi password</translation>
    </message>
    <message>
        <source>show_password</source>
        <translation>Mostra password</translation>
    </message>
    <message>
        <source>enter_password_here</source>
        <translation>Inserisci qui la tua password</translation>
    </message>
    <message>
        <source>enter_login_and_password</source>
        <translation>Inserisci nome utente e password, oppure la chiave applicazione</translation>
    </message>
    <message>
        <source>application_key</source>
        <translation>Chiave applicazione:</translation>
    </message>
    <message>
        <source>or</source>
        <translation>Oppure</translation>
    </message>
    <message>
        <source>enter_key</source>
        <translation>Inserisci la chiave...</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Copia</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>Incolla</translation>
    </message>
    <message>
        <source>log_in</source>
        <translation>Accedi</translation>
    </message>
    <message>
        <source>search</source>
        <translation>Cerca...</translation>
    </message>
    <message>
        <source>new_to_old</source>
        <translation>Più recenti</translation>
    </message>
    <message>
        <source>old_to_new</source>
        <translation>Meno recenti</translation>
    </message>
    <message>
        <source>title_a_z</source>
        <translation>Titolo A-Z</translation>
    </message>
    <message>
        <source>title_z_a</source>
        <translation>Titolo Z-A</translation>
    </message>
    <message>
        <source>publisher_a_z</source>
        <translation>Editore A-Z</translation>
    </message>
    <message>
        <source>publisher_z_a</source>
        <translation>Editore Z-A</translation>
    </message>
    <message>
        <source>rule_system_a_z</source>
        <translation>Sistema di regole A-Z</translation>
    </message>
    <message>
        <source>rule_system_z_a</source>
        <translation>Sistema di regole Z-A</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>unknown_status</source>
        <translation>Stato sconosciuto</translation>
    </message>
    <message>
        <source>errors</source>
        <translation>Errori</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>pdfViewer</source>
        <translation>Visualizzatore PDF</translation>
    </message>
    <message>
        <source>back_to_reader</source>
        <translation>Torna al lettore</translation>
    </message>
    <message>
        <source>find_text</source>
        <translation>Trova testo</translation>
    </message>
    <message>
        <source>of</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>download_file_message_desktop</source>
        <translation>Il file &quot;%1&quot; esiste già. Cosa vuoi fare?</translation>
    </message>
    <message>
        <source>download_file_message_mobile</source>
        <translation>Il file &quot;%1&quot; esiste già. Cosa desideri fare?</translation>
    </message>
    <message>
        <source>update_file_message_desktop</source>
        <translation>Il file &quot;%1&quot; è già nella tua libreria. Cosa vuoi fare?</translation>
    </message>
    <message>
        <source>update_file_message_mobile</source>
        <translation>Il file &quot;%1&quot; è già nella tua libreria. Cosa desideri fare?</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Libreria</translation>
    </message>
    <message>
        <source>back_to_top</source>
        <translation>Torna su</translation>
    </message>
    <message>
        <source>invalid_server_response</source>
        <translation>Risposta del server non valida.</translation>
    </message>
    <message>
        <source>no_match_for_account_message</source>
        <translation>Email o password non corrispondono. %1Fai clic qui%2 per creare un account o reimpostare la password.</translation>
    </message>
    <message>
        <source>fit_to_width</source>
        <translation>Adatta alla larghezza</translation>
    </message>
    <message>
        <source>fit_full_page</source>
        <translation>Pagina intera</translation>
    </message>
    <message>
        <source>one_page</source>
        <translation>Una pagina</translation>
    </message>
    <message>
        <source>two_pages</source>
        <translation>Due pagine</translation>
    </message>
    <message>
        <source>pdf_password_protected</source>
        <translation>Questo file PDF è protetto da password e non può essere visualizzato.</translation>
    </message>
    <message>
        <source>pdf_damaged</source>
        <translation>Questo file è danneggiato o non è un file PDF.</translation>
    </message>
    <message>
        <source>pdf_cannot_be_opened</source>
        <translation>Impossibile aprire questo file: manca o non può essere letto.</translation>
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
        <translation>d MMMM yyyy</translation>
    </message>
    <message>
        <source>connection_closed_early</source>
        <translation>La connessione si è chiusa prima del completamento del download.</translation>
    </message>
    <message>
        <source>settings_not_saved</source>
        <translation>Impossibile salvare le impostazioni. Le modifiche valgono solo fino alla chiusura del programma.</translation>
    </message>
    <message>
        <source>library_not_saved</source>
        <translation>Impossibile salvare la libreria su disco. Controlla lo spazio libero su disco e i permessi di scrittura.</translation>
    </message>
    <message>
        <source>collections_not_saved</source>
        <translation>Impossibile salvare le raccolte su disco. Controlla lo spazio libero su disco e i permessi di scrittura.</translation>
    </message>
</context>
</TS>
