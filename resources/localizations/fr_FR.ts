<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>L10n</name>
    <message>
        <source>about</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>largest_download_store</source>
        <translation>La plus grande boutique de jeux de rôle et de plateau à télécharger</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>open_file</source>
        <translation>Ouvrir un fichier</translation>
    </message>
    <message>
        <source>open_directory</source>
        <translation>Ouvrir un dossier</translation>
    </message>
    <message>
        <source>open_images_formats</source>
        <translation>Images (*.pdf)</translation>
    </message>
    <message>
        <source>failed_to_add_new_collection</source>
        <translation>Impossible de créer la collection&#xa0;: %1</translation>
    </message>
    <message>
        <source>failed_to_remove_collection</source>
        <translation>Impossible de supprimer la collection «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>failed_to_rename_collection</source>
        <translation>Impossible de renommer la collection «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>failed_to_add_product_to_collection</source>
        <translation>Impossible d&apos;ajouter le produit à la collection «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>failed_to_remove_product_from_collection</source>
        <translation>Impossible de retirer le produit de la collection «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>stop_downloading</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>download_all</source>
        <translation>Tout télécharger</translation>
    </message>
    <message>
        <source>download_selected</source>
        <translation>Télécharger la sélection</translation>
    </message>
    <message>
        <source>show_application_window</source>
        <translation>Afficher la fenêtre de l&apos;application</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>hide_to_tray_message</source>
        <translation>Le programme continue de fonctionner dans la zone de notification. Pour le fermer, choisissez Quitter dans le menu contextuel de son icône dans la zone de notification.</translation>
    </message>
    <message>
        <source>welcome</source>
        <translation>Bienvenue, %1&#xa0;!</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>Vérification...</translation>
    </message>
    <message>
        <source>sync_library_data</source>
        <translation>Synchroniser la bibliothèque</translation>
    </message>
    <message>
        <source>updating_library_message</source>
        <translation>Veuillez patienter un instant&#xa0;: nous mettons votre bibliothèque à jour pour qu&apos;elle corresponde à votre bibliothèque en ligne Veltranor.</translation>
    </message>
    <message>
        <source>failed_to_get_download_url</source>
        <translation>Impossible d&apos;obtenir l&apos;URL de téléchargement de %1</translation>
    </message>
    <message>
        <source>file_allocation_error</source>
        <translation>Vérifiez l&apos;espace disque disponible. Erreur d&apos;allocation du fichier pour %1</translation>
    </message>
    <message>
        <source>download_directory_does_not_exist</source>
        <translation>Le dossier de téléchargement %1 n&apos;existe pas pour %2</translation>
    </message>
    <message>
        <source>do_not_have_permissions_to_write_to_directory</source>
        <translation>Droits insuffisants pour écrire dans le dossier %1 pour %2</translation>
    </message>
    <message>
        <source>cannot_create_file_in_directory</source>
        <translation>Impossible de créer le fichier dans le dossier %1 pour %2</translation>
    </message>
    <message>
        <source>unknown_file_error</source>
        <translation>Erreur de fichier inconnue pour %1</translation>
    </message>
    <message>
        <source>unknown_error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>file_hash_not_returned_from_server</source>
        <translation>Le serveur n&apos;a pas renvoyé la somme de contrôle de %1</translation>
    </message>
    <message>
        <source>download_error_hash_does_not_match</source>
        <translation>Erreur de téléchargement&#xa0;: la somme de contrôle ne correspond pas.</translation>
    </message>
    <message>
        <source>file_downloading_refused</source>
        <translation>Téléchargement refusé. Fichier&#xa0;: %1. Statut&#xa0;: %2 (%3)</translation>
    </message>
    <message>
        <source>has_updates</source>
        <translation>Avec mises à jour</translation>
    </message>
    <message>
        <source>all</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>Téléchargé</translation>
    </message>
    <message>
        <source>not_downloaded</source>
        <translation>Non téléchargé</translation>
    </message>
    <message>
        <source>failed_to_create_path_to_store_file</source>
        <translation>Impossible de créer le chemin d&apos;enregistrement du fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>failed_to_rename_file</source>
        <translation>Impossible de renommer le fichier %1</translation>
    </message>
    <message>
        <source>failed_to_delete_file</source>
        <translation>Impossible de supprimer le fichier %1</translation>
    </message>
    <message>
        <source>failed_to_rename_old_file</source>
        <translation>Impossible de renommer l&apos;ancien fichier %1</translation>
    </message>
    <message>
        <source>failed_to_delete_old_file</source>
        <translation>Impossible de supprimer l&apos;ancien fichier %1</translation>
    </message>
    <message>
        <source>file_missing</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>error_deleting_file_no_external_storage_permissions</source>
        <translation>Erreur lors de la suppression du fichier «&#xa0;%0&#xa0;». Veuillez autoriser l&apos;accès au stockage externe.</translation>
    </message>
    <message>
        <source>error_deleting_file_opened_by_other_applications</source>
        <translation>Erreur lors de la suppression du fichier «&#xa0;%0&#xa0;». Vérifiez qu&apos;il n&apos;est pas ouvert dans une autre application.</translation>
    </message>
    <message>
        <source>error_refreshing_library</source>
        <translation>Erreur lors de l&apos;actualisation de la bibliothèque. Vérifiez votre connexion Internet.</translation>
    </message>
    <message>
        <source>some_files_failed_to_delete</source>
        <translation>Certains de vos fichiers n&apos;ont pas pu être supprimés. Cliquez ici pour voir l&apos;erreur.</translation>
    </message>
    <message>
        <source>some_files_failed_to_update</source>
        <translation>Certains de vos fichiers n&apos;ont pas pu être mis à jour. Cliquez ici pour voir l&apos;erreur.</translation>
    </message>
    <message>
        <source>some_files_failed_to_download</source>
        <translation>Certains de vos fichiers n&apos;ont pas pu être téléchargés. Cliquez ici pour voir l&apos;erreur.</translation>
    </message>
    <message>
        <source>download_error</source>
        <translation>Erreur de téléchargement&#xa0;: </translation>
    </message>
    <message>
        <source>files_failed_to_delete</source>
        <translation>Fichiers non supprimés&#xa0;: </translation>
    </message>
    <message>
        <source>files_failed_to_update</source>
        <translation>Fichiers non mis à jour&#xa0;: </translation>
    </message>
    <message>
        <source>files_failed_to_download</source>
        <translation>Fichiers non téléchargés&#xa0;: </translation>
    </message>
    <message>
        <source>scanning_destination_folder</source>
        <translation>Analyse du dossier de destination.</translation>
    </message>
    <message>
        <source>migrating_data</source>
        <translation>Migration des données.</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>download</source>
        <translation>Téléchargement</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>change_language_message</source>
        <translation>La langue sera changée au prochain démarrage de l&apos;application</translation>
    </message>
    <message>
        <source>download_directory</source>
        <translation>Dossier de téléchargement</translation>
    </message>
    <message>
        <source>number_of_simultaneous_downloads</source>
        <translation>Nombre de téléchargements simultanés</translation>
    </message>
    <message>
        <source>updates</source>
        <translation>Mises à jour</translation>
    </message>
    <message>
        <source>check_for_new_version_on_app_startup</source>
        <translation>Rechercher une nouvelle version au démarrage</translation>
    </message>
    <message>
        <source>check_update_availability_now</source>
        <translation>Rechercher des mises à jour maintenant</translation>
    </message>
    <message>
        <source>if_files_in_the_library_have_changed</source>
        <translation>Si des fichiers de la bibliothèque ont changé...</translation>
    </message>
    <message>
        <source>always_ask_before_replacing_old_files</source>
        <translation>Toujours demander avant de remplacer les anciens fichiers</translation>
    </message>
    <message>
        <source>auto_download_archive_old_files</source>
        <translation>Télécharger automatiquement, archiver les anciens fichiers</translation>
    </message>
    <message>
        <source>auto_download_replace_old_files</source>
        <translation>Télécharger automatiquement, remplacer les anciens fichiers</translation>
    </message>
    <message>
        <source>additional_options</source>
        <translation>Options supplémentaires</translation>
    </message>
    <message>
        <source>use_builtin_pdf_reader</source>
        <translation>Ouvrir les fichiers PDF avec le lecteur intégré [BÊTA]</translation>
    </message>
    <message>
        <source>enable_logging</source>
        <translation>Activer la journalisation pour aider à améliorer l&apos;application</translation>
    </message>
    <message>
        <source>show_confirmation_when_deleting_file</source>
        <translation>Demander une confirmation avant de supprimer un fichier</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>download_directory_is_not_writable</source>
        <translation>Le dossier de téléchargement n&apos;est pas accessible en écriture. Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <source>save_changes</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>sign_out</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>choose_viewer</source>
        <translation>Choisir la visionneuse</translation>
    </message>
    <message>
        <source>choose_viewer_message</source>
        <translation>Voulez-vous essayer le lecteur PDF intégré [BÊTA]&#xa0;?

Remarque&#xa0;: vous pourrez modifier ce choix plus tard
dans les paramètres.</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>no</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>delete_file</source>
        <translation>Supprimer le fichier&#xa0;?</translation>
    </message>
    <message>
        <source>delete_file_confirmation</source>
        <translation>Voulez-vous vraiment supprimer ce fichier&#xa0;?</translation>
    </message>
    <message>
        <source>do_not_show_warning_again</source>
        <translation>Ne plus afficher cet avertissement</translation>
    </message>
    <message>
        <source>delete_message</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>delete_collection</source>
        <translation>Supprimer la collection</translation>
    </message>
    <message>
        <source>confirm_deletion</source>
        <translation>Confirmer la suppression</translation>
    </message>
    <message>
        <source>edit_collection</source>
        <translation>Modifier la collection</translation>
    </message>
    <message>
        <source>create_collection</source>
        <translation>Créer une collection</translation>
    </message>
    <message>
        <source>create_collection_to_group_titles</source>
        <translation>Créez une collection pour regrouper vos titres.</translation>
    </message>
    <message>
        <source>enter_name</source>
        <translation>Saisissez un nom...</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>delete_сollection_confirmation</source>
        <translation>Voulez-vous vraiment supprimer définitivement la collection «&#xa0;%1&#xa0;»&#xa0;?</translation>
    </message>
    <message>
        <source>duplicate_files_found</source>
        <translation>Fichiers en double trouvés</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>rename_old_file</source>
        <translation>Renommer l&apos;ancien</translation>
    </message>
    <message>
        <source>searching_folder</source>
        <translation>Recherche dans le dossier...</translation>
    </message>
    <message>
        <source>searching_for_downloaded_files</source>
        <translation>Recherche des fichiers téléchargés. Veuillez patienter.</translation>
    </message>
    <message>
        <source>search_finished</source>
        <translation>Recherche terminée&#xa0;!</translation>
    </message>
    <message>
        <source>not_enough_free_space</source>
        <translation>Espace disque insuffisant</translation>
    </message>
    <message>
        <source>download_path_is_unavailable</source>
        <translation>Le chemin de téléchargement n&apos;est pas disponible. Vérifiez les paramètres et réessayez.</translation>
    </message>
    <message>
        <source>free_up_space_message</source>
        <translation>Vous essayez de mettre à jour ou de télécharger %1 alors qu&apos;il ne reste
que %2 d&apos;espace libre. Libérez de l&apos;espace et réessayez.</translation>
    </message>
    <message>
        <source>try_again</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>unselect_all</source>
        <translation>Tout désélectionner</translation>
    </message>
    <message>
        <source>select_all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>select_columns_to_display</source>
        <translation>Choisir les colonnes à afficher</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>Synchroniser</translation>
    </message>
    <message>
        <source>thumbnail</source>
        <translation>Miniature</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>publisher</source>
        <translation>Éditeur</translation>
    </message>
    <message>
        <source>rule_system</source>
        <translation>Système de jeu</translation>
    </message>
    <message>
        <source>files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>last_updated</source>
        <translation>Dernière mise à jour</translation>
    </message>
    <message>
        <source>no_updates_available</source>
        <translation>Aucune mise à jour disponible</translation>
    </message>
    <message>
        <source>update_available</source>
        <translation>Mise à jour disponible&#xa0;!</translation>
    </message>
    <message>
        <source>downloading_update</source>
        <translation>Téléchargement de la mise à jour. Veuillez patienter...</translation>
    </message>
    <message>
        <source>new_version_available</source>
        <translation>Nouvelle version disponible&#xa0;! Mettre à jour maintenant&#xa0;?</translation>
    </message>
    <message>
        <source>update_now</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source>update_file</source>
        <translation>Mettre à jour le fichier</translation>
    </message>
    <message>
        <source>remember_my_choice</source>
        <translation>Mémoriser mon choix</translation>
    </message>
    <message>
        <source>do_not_update</source>
        <translation>Ne pas mettre à jour</translation>
    </message>
    <message>
        <source>select_folder</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>collections</source>
        <translation>Collections</translation>
    </message>
    <message>
        <source>manage_collections</source>
        <translation>Gérer les collections</translation>
    </message>
    <message>
        <source>create_new_collection</source>
        <translation>Nouvelle collection</translation>
    </message>
    <message>
        <source>wrong_key</source>
        <translation>Clé incorrecte. Veuillez saisir la clé à nouveau.</translation>
    </message>
    <message>
        <source>welcome_to_the</source>
        <translation>Bienvenue dans l&apos;application</translation>
    </message>
    <message>
        <source>library_app</source>
        <translation>Bibliothèque</translation>
    </message>
    <message>
        <source>promo_message</source>
        <translation>Synchronisez facilement votre bibliothèque Tamarindhall et de tous les sites Veltranor.
Pour commencer, associez votre compte en ligne en saisissant une clé d&apos;application
ci-dessous.</translation>
    </message>
    <message>
        <source>login_information_message</source>
        <translation>(Connectez-vous à Tamarindhall avec la même adresse e-mail et le même mot de passe que sur les autres sites Veltranor)</translation>
    </message>
    <message>
        <source>enter_login_here</source>
        <translation>Saisissez votre identifiant</translation>
    </message>
    <message>
        <source>hide_password</source>
        <translation>Masquer le mot de passe</translation>
    </message>
    <message>
        <source>show_password</source>
        <translation>Afficher le mot de passe</translation>
    </message>
    <message>
        <source>enter_password_here</source>
        <translation>Saisissez votre mot de passe</translation>
    </message>
    <message>
        <source>enter_login_and_password</source>
        <translation>Saisissez l&apos;identifiant et le mot de passe, ou la clé d&apos;application</translation>
    </message>
    <message>
        <source>application_key</source>
        <translation>Clé d&apos;application&#xa0;:</translation>
    </message>
    <message>
        <source>or</source>
        <translation>Ou</translation>
    </message>
    <message>
        <source>enter_key</source>
        <translation>Saisissez la clé...</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>log_in</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>search</source>
        <translation>Rechercher...</translation>
    </message>
    <message>
        <source>new_to_old</source>
        <translation>Plus récents</translation>
    </message>
    <message>
        <source>old_to_new</source>
        <translation>Plus anciens</translation>
    </message>
    <message>
        <source>title_a_z</source>
        <translation>Titre A-Z</translation>
    </message>
    <message>
        <source>title_z_a</source>
        <translation>Titre Z-A</translation>
    </message>
    <message>
        <source>publisher_a_z</source>
        <translation>Éditeur A-Z</translation>
    </message>
    <message>
        <source>publisher_z_a</source>
        <translation>Éditeur Z-A</translation>
    </message>
    <message>
        <source>rule_system_a_z</source>
        <translation>Système de jeu A-Z</translation>
    </message>
    <message>
        <source>rule_system_z_a</source>
        <translation>Système de jeu Z-A</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>unknown_status</source>
        <translation>État inconnu</translation>
    </message>
    <message>
        <source>errors</source>
        <translation>Erreurs</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>pdfViewer</source>
        <translation>Visionneuse PDF</translation>
    </message>
    <message>
        <source>back_to_reader</source>
        <translation>Retour au lecteur</translation>
    </message>
    <message>
        <source>find_text</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>of</source>
        <translation>Sur</translation>
    </message>
    <message>
        <source>download_file_message_desktop</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» existe déjà. Que voulez-vous faire&#xa0;?</translation>
    </message>
    <message>
        <source>download_file_message_mobile</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» existe déjà. Que souhaitez-vous faire&#xa0;?</translation>
    </message>
    <message>
        <source>update_file_message_desktop</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» est déjà dans votre bibliothèque. Que voulez-vous faire&#xa0;?</translation>
    </message>
    <message>
        <source>update_file_message_mobile</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» est déjà dans votre bibliothèque. Que souhaitez-vous faire&#xa0;?</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Bibliothèque</translation>
    </message>
    <message>
        <source>back_to_top</source>
        <translation>Haut de page</translation>
    </message>
    <message>
        <source>invalid_server_response</source>
        <translation>Réponse du serveur non valide.</translation>
    </message>
    <message>
        <source>no_match_for_account_message</source>
        <translation>Adresse e-mail ou mot de passe incorrect. %1Cliquez ici%2 pour créer un compte ou réinitialiser votre mot de passe.</translation>
    </message>
    <message>
        <source>fit_to_width</source>
        <translation>Ajuster à la largeur</translation>
    </message>
    <message>
        <source>fit_full_page</source>
        <translation>Page entière</translation>
    </message>
    <message>
        <source>one_page</source>
        <translation>Une page</translation>
    </message>
    <message>
        <source>two_pages</source>
        <translation>Deux pages</translation>
    </message>
    <message>
        <source>pdf_password_protected</source>
        <translation>Ce fichier PDF est protégé par un mot de passe et ne peut pas être affiché.</translation>
    </message>
    <message>
        <source>pdf_damaged</source>
        <translation>Ce fichier est endommagé ou n’est pas un fichier PDF.</translation>
    </message>
    <message>
        <source>pdf_cannot_be_opened</source>
        <translation>Ce fichier ne peut pas être ouvert : il est introuvable ou illisible.</translation>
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
        <translation>La connexion a été fermée avant la fin du téléchargement.</translation>
    </message>
    <message>
        <source>settings_not_saved</source>
        <translation>Vos paramètres n&apos;ont pas pu être enregistrés. Les modifications ne valent que jusqu&apos;à la fermeture du programme.</translation>
    </message>
    <message>
        <source>library_not_saved</source>
        <translation>Votre bibliothèque n&apos;a pas pu être enregistrée sur le disque. Vérifiez l&apos;espace disque disponible et les droits d&apos;écriture.</translation>
    </message>
    <message>
        <source>collections_not_saved</source>
        <translation>Vos collections n&apos;ont pas pu être enregistrées sur le disque. Vérifiez l&apos;espace disque disponible et les droits d&apos;écriture.</translation>
    </message>
</context>
</TS>
