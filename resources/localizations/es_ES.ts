<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>L10n</name>
    <message>
        <source>about</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>largest_download_store</source>
        <translation>La mayor tienda de descargas de juegos de mesa y rol</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Versión</translation>
    </message>
    <message>
        <source>open_file</source>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>open_directory</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>open_images_formats</source>
        <translation>Imágenes (*.pdf)</translation>
    </message>
    <message>
        <source>failed_to_add_new_collection</source>
        <translation>No se ha podido crear la colección: %1</translation>
    </message>
    <message>
        <source>failed_to_remove_collection</source>
        <translation>No se ha podido eliminar la colección «%1»: %2</translation>
    </message>
    <message>
        <source>failed_to_rename_collection</source>
        <translation>No se ha podido cambiar el nombre de la colección «%1»: %2</translation>
    </message>
    <message>
        <source>failed_to_add_product_to_collection</source>
        <translation>No se ha podido añadir el producto a la colección «%1»: %2</translation>
    </message>
    <message>
        <source>failed_to_remove_product_from_collection</source>
        <translation>No se ha podido quitar el producto de la colección «%1»: %2</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Desconocido</translation>
    </message>
    <message>
        <source>stop_downloading</source>
        <translation>Detener descarga</translation>
    </message>
    <message>
        <source>download_all</source>
        <translation>Descargar todo</translation>
    </message>
    <message>
        <source>download_selected</source>
        <translation>Descargar selección</translation>
    </message>
    <message>
        <source>show_application_window</source>
        <translation>Mostrar la ventana de la aplicación</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>hide_to_tray_message</source>
        <translation>El programa seguirá ejecutándose en la bandeja del sistema. Para cerrarlo, elija Salir en el menú contextual de su icono en la bandeja del sistema.</translation>
    </message>
    <message>
        <source>welcome</source>
        <translation>¡Hola, %1!</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>Completado</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>Comprobando...</translation>
    </message>
    <message>
        <source>sync_library_data</source>
        <translation>Sincronizar biblioteca</translation>
    </message>
    <message>
        <source>updating_library_message</source>
        <translation>Espere un momento mientras actualizamos su biblioteca para que coincida con su biblioteca en línea de Veltranor.</translation>
    </message>
    <message>
        <source>failed_to_get_download_url</source>
        <translation>No se ha podido obtener la URL de descarga de %1</translation>
    </message>
    <message>
        <source>file_allocation_error</source>
        <translation>Compruebe el espacio libre en el disco. Error al reservar espacio para %1</translation>
    </message>
    <message>
        <source>download_directory_does_not_exist</source>
        <translation>La carpeta de descargas %1 no existe para %2</translation>
    </message>
    <message>
        <source>do_not_have_permissions_to_write_to_directory</source>
        <translation>No tiene permiso para escribir en la carpeta %1 para %2</translation>
    </message>
    <message>
        <source>cannot_create_file_in_directory</source>
        <translation>No se puede crear el archivo en la carpeta %1 para %2</translation>
    </message>
    <message>
        <source>unknown_file_error</source>
        <translation>Error de archivo desconocido en %1</translation>
    </message>
    <message>
        <source>unknown_error</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <source>file_hash_not_returned_from_server</source>
        <translation>El servidor no ha devuelto la suma de comprobación de %1</translation>
    </message>
    <message>
        <source>download_error_hash_does_not_match</source>
        <translation>Error de descarga: la suma de comprobación no coincide.</translation>
    </message>
    <message>
        <source>file_downloading_refused</source>
        <translation>Descarga rechazada. Archivo: %1. Estado: %2 (%3)</translation>
    </message>
    <message>
        <source>has_updates</source>
        <translation>Con actualizaciones</translation>
    </message>
    <message>
        <source>all</source>
        <translation>Todo</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>Descargado</translation>
    </message>
    <message>
        <source>not_downloaded</source>
        <translation>No descargado</translation>
    </message>
    <message>
        <source>failed_to_create_path_to_store_file</source>
        <translation>No se ha podido crear la ruta para guardar el archivo: %1</translation>
    </message>
    <message>
        <source>failed_to_rename_file</source>
        <translation>No se ha podido cambiar el nombre del archivo %1</translation>
    </message>
    <message>
        <source>failed_to_delete_file</source>
        <translation>No se ha podido eliminar el archivo %1</translation>
    </message>
    <message>
        <source>failed_to_rename_old_file</source>
        <translation>No se ha podido cambiar el nombre del archivo antiguo %1</translation>
    </message>
    <message>
        <source>failed_to_delete_old_file</source>
        <translation>No se ha podido eliminar el archivo antiguo %1</translation>
    </message>
    <message>
        <source>file_missing</source>
        <translation>Falta el archivo</translation>
    </message>
    <message>
        <source>error_deleting_file_no_external_storage_permissions</source>
        <translation>Error al eliminar el archivo &quot;%0&quot;. Conceda permiso de acceso al almacenamiento externo.</translation>
    </message>
    <message>
        <source>error_deleting_file_opened_by_other_applications</source>
        <translation>Error al eliminar el archivo &quot;%0&quot;. Compruebe que no esté abierto en otra aplicación.</translation>
    </message>
    <message>
        <source>error_refreshing_library</source>
        <translation>Error al actualizar la biblioteca. Compruebe su conexión a internet.</translation>
    </message>
    <message>
        <source>some_files_failed_to_delete</source>
        <translation>No se han podido eliminar algunos de sus archivos. Haga clic aquí para ver el error.</translation>
    </message>
    <message>
        <source>some_files_failed_to_update</source>
        <translation>No se han podido actualizar algunos de sus archivos. Haga clic aquí para ver el error.</translation>
    </message>
    <message>
        <source>some_files_failed_to_download</source>
        <translation>No se han podido descargar algunos de sus archivos. Haga clic aquí para ver el error.</translation>
    </message>
    <message>
        <source>download_error</source>
        <translation>Error de descarga: </translation>
    </message>
    <message>
        <source>files_failed_to_delete</source>
        <translation>Archivos no eliminados: </translation>
    </message>
    <message>
        <source>files_failed_to_update</source>
        <translation>Archivos no actualizados: </translation>
    </message>
    <message>
        <source>files_failed_to_download</source>
        <translation>Archivos no descargados: </translation>
    </message>
    <message>
        <source>scanning_destination_folder</source>
        <translation>Examinando la carpeta de destino.</translation>
    </message>
    <message>
        <source>migrating_data</source>
        <translation>Migrando datos.</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>download</source>
        <translation>Descargas</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>change_language_message</source>
        <translation>El idioma cambiará cuando reinicie la aplicación</translation>
    </message>
    <message>
        <source>download_directory</source>
        <translation>Carpeta de descargas</translation>
    </message>
    <message>
        <source>number_of_simultaneous_downloads</source>
        <translation>Número de descargas simultáneas</translation>
    </message>
    <message>
        <source>updates</source>
        <translation>Actualizaciones</translation>
    </message>
    <message>
        <source>check_for_new_version_on_app_startup</source>
        <translation>Buscar una nueva versión al iniciar la aplicación</translation>
    </message>
    <message>
        <source>check_update_availability_now</source>
        <translation>Buscar actualizaciones ahora</translation>
    </message>
    <message>
        <source>if_files_in_the_library_have_changed</source>
        <translation>Si han cambiado archivos de la biblioteca...</translation>
    </message>
    <message>
        <source>always_ask_before_replacing_old_files</source>
        <translation>Preguntar siempre antes de sustituir archivos antiguos</translation>
    </message>
    <message>
        <source>auto_download_archive_old_files</source>
        <translation>Descargar automáticamente y archivar los antiguos</translation>
    </message>
    <message>
        <source>auto_download_replace_old_files</source>
        <translation>Descargar automáticamente y sustituir los antiguos</translation>
    </message>
    <message>
        <source>additional_options</source>
        <translation>Opciones adicionales</translation>
    </message>
    <message>
        <source>use_builtin_pdf_reader</source>
        <translation>Usar el lector integrado para abrir archivos PDF [BETA]</translation>
    </message>
    <message>
        <source>enable_logging</source>
        <translation>Activar el registro para ayudar a mejorar la aplicación</translation>
    </message>
    <message>
        <source>show_confirmation_when_deleting_file</source>
        <translation>Pedir confirmación al eliminar un archivo</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Advertencia</translation>
    </message>
    <message>
        <source>download_directory_is_not_writable</source>
        <translation>No se puede escribir en la carpeta de descargas. Seleccione otra.</translation>
    </message>
    <message>
        <source>save_changes</source>
        <translation>Guardar cambios</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>sign_out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>choose_viewer</source>
        <translation>Elegir visor</translation>
    </message>
    <message>
        <source>choose_viewer_message</source>
        <translation>¿Quiere probar el lector de PDF integrado [BETA]?

Nota: podrá cambiar esta preferencia más adelante
en los ajustes.</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>no</source>
        <translation>No</translation>
    </message>
    <message>
        <source>delete_file</source>
        <translation>¿Eliminar el archivo?</translation>
    </message>
    <message>
        <source>delete_file_confirmation</source>
        <translation>¿Seguro que quiere eliminar este archivo?</translation>
    </message>
    <message>
        <source>do_not_show_warning_again</source>
        <translation>No volver a mostrar esta advertencia</translation>
    </message>
    <message>
        <source>delete_message</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>delete_collection</source>
        <translation>Eliminar colección</translation>
    </message>
    <message>
        <source>confirm_deletion</source>
        <translation>Confirmar eliminación</translation>
    </message>
    <message>
        <source>edit_collection</source>
        <translation>Editar colección</translation>
    </message>
    <message>
        <source>create_collection</source>
        <translation>Crear una colección</translation>
    </message>
    <message>
        <source>create_collection_to_group_titles</source>
        <translation>Cree una colección para agrupar sus títulos.</translation>
    </message>
    <message>
        <source>enter_name</source>
        <translation>Escriba un nombre...</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>delete_сollection_confirmation</source>
        <translation>¿Seguro que quiere eliminar definitivamente la colección «%1»?</translation>
    </message>
    <message>
        <source>duplicate_files_found</source>
        <translation>Se han encontrado archivos duplicados</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>Sobrescribir</translation>
    </message>
    <message>
        <source>rename_old_file</source>
        <translation>Renombrar el antiguo</translation>
    </message>
    <message>
        <source>searching_folder</source>
        <translation>Buscando en la carpeta...</translation>
    </message>
    <message>
        <source>searching_for_downloaded_files</source>
        <translation>Buscando archivos descargados. Espere, por favor.</translation>
    </message>
    <message>
        <source>search_finished</source>
        <translation>¡Búsqueda terminada!</translation>
    </message>
    <message>
        <source>not_enough_free_space</source>
        <translation>No hay suficiente espacio libre</translation>
    </message>
    <message>
        <source>download_path_is_unavailable</source>
        <translation>La ruta de descarga no está disponible. Compruebe los ajustes e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>free_up_space_message</source>
        <translation>Está intentando actualizar o descargar %1 y solo le quedan %2
libres. Libere espacio e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>try_again</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>unselect_all</source>
        <translation>Quitar selección</translation>
    </message>
    <message>
        <source>select_all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>select_columns_to_display</source>
        <translation>Seleccione las columnas que quiere mostrar</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>Sincronizar</translation>
    </message>
    <message>
        <source>thumbnail</source>
        <translation>Miniatura</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>publisher</source>
        <translation>Editorial</translation>
    </message>
    <message>
        <source>rule_system</source>
        <translation>Sistema de reglas</translation>
    </message>
    <message>
        <source>files</source>
        <translation>Archivos</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Acciones</translation>
    </message>
    <message>
        <source>last_updated</source>
        <translation>Última actualización</translation>
    </message>
    <message>
        <source>no_updates_available</source>
        <translation>No hay actualizaciones disponibles</translation>
    </message>
    <message>
        <source>update_available</source>
        <translation>¡Actualización disponible!</translation>
    </message>
    <message>
        <source>downloading_update</source>
        <translation>Descargando la actualización. Espere, por favor...</translation>
    </message>
    <message>
        <source>new_version_available</source>
        <translation>¡Hay una nueva versión! ¿Actualizar ahora?</translation>
    </message>
    <message>
        <source>update_now</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Más tarde</translation>
    </message>
    <message>
        <source>update_file</source>
        <translation>Actualizar archivo</translation>
    </message>
    <message>
        <source>remember_my_choice</source>
        <translation>Recordar mi elección</translation>
    </message>
    <message>
        <source>do_not_update</source>
        <translation>No actualizar</translation>
    </message>
    <message>
        <source>select_folder</source>
        <translation>Seleccionar carpeta</translation>
    </message>
    <message>
        <source>collections</source>
        <translation>Colecciones</translation>
    </message>
    <message>
        <source>manage_collections</source>
        <translation>Gestionar colecciones</translation>
    </message>
    <message>
        <source>create_new_collection</source>
        <translation>Crear nueva colección</translation>
    </message>
    <message>
        <source>wrong_key</source>
        <translation>Clave incorrecta. Vuelva a introducir la clave.</translation>
    </message>
    <message>
        <source>welcome_to_the</source>
        <translation>Bienvenido a la aplicación</translation>
    </message>
    <message>
        <source>library_app</source>
        <translation>Biblioteca</translation>
    </message>
    <message>
        <source>promo_message</source>
        <translation>Sincronice fácilmente su biblioteca de Tamarindhall y de todos los sitios de Veltranor.
Para empezar, vincule su cuenta en línea introduciendo una clave de aplicación
a continuación.</translation>
    </message>
    <message>
        <source>login_information_message</source>
        <translation>(Inicie sesión en Tamarindhall con el mismo correo electrónico y contraseña que en cualquier otro sitio de Veltranor)</translation>
    </message>
    <message>
        <source>enter_login_here</source>
        <translation>Escriba aquí su usuario</translation>
    </message>
    <message>
        <source>hide_password</source>
        <translation>Ocultar contraseña</translation>
    </message>
    <message>
        <source>show_password</source>
        <translation>Mostrar contraseña</translation>
    </message>
    <message>
        <source>enter_password_here</source>
        <translation>Escriba aquí su contraseña</translation>
    </message>
    <message>
        <source>enter_login_and_password</source>
        <translation>Introduzca usuario y contraseña, o una clave de aplicación</translation>
    </message>
    <message>
        <source>application_key</source>
        <translation>Clave de aplicación:</translation>
    </message>
    <message>
        <source>or</source>
        <translation>O</translation>
    </message>
    <message>
        <source>enter_key</source>
        <translation>Escriba la clave...</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>Pegar</translation>
    </message>
    <message>
        <source>log_in</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>search</source>
        <translation>Buscar...</translation>
    </message>
    <message>
        <source>new_to_old</source>
        <translation>Más recientes</translation>
    </message>
    <message>
        <source>old_to_new</source>
        <translation>Más antiguos</translation>
    </message>
    <message>
        <source>title_a_z</source>
        <translation>Título A-Z</translation>
    </message>
    <message>
        <source>title_z_a</source>
        <translation>Título Z-A</translation>
    </message>
    <message>
        <source>publisher_a_z</source>
        <translation>Editorial A-Z</translation>
    </message>
    <message>
        <source>publisher_z_a</source>
        <translation>Editorial Z-A</translation>
    </message>
    <message>
        <source>rule_system_a_z</source>
        <translation>Sistema de reglas A-Z</translation>
    </message>
    <message>
        <source>rule_system_z_a</source>
        <translation>Sistema de reglas Z-A</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>unknown_status</source>
        <translation>Estado desconocido</translation>
    </message>
    <message>
        <source>errors</source>
        <translation>Errores</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>pdfViewer</source>
        <translation>Visor de PDF</translation>
    </message>
    <message>
        <source>back_to_reader</source>
        <translation>Volver al lector</translation>
    </message>
    <message>
        <source>find_text</source>
        <translation>Buscar texto</translation>
    </message>
    <message>
        <source>of</source>
        <translation>De</translation>
    </message>
    <message>
        <source>download_file_message_desktop</source>
        <translation>El archivo &quot;%1&quot; ya existe. ¿Qué quiere hacer?</translation>
    </message>
    <message>
        <source>download_file_message_mobile</source>
        <translation>El archivo &quot;%1&quot; ya existe. ¿Qué quieres hacer?</translation>
    </message>
    <message>
        <source>update_file_message_desktop</source>
        <translation>El archivo &quot;%1&quot; ya está en su biblioteca. ¿Qué quiere hacer?</translation>
    </message>
    <message>
        <source>update_file_message_mobile</source>
        <translation>El archivo &quot;%1&quot; ya está en tu biblioteca. ¿Qué quieres hacer?</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Biblioteca</translation>
    </message>
    <message>
        <source>back_to_top</source>
        <translation>Volver arriba</translation>
    </message>
    <message>
        <source>invalid_server_response</source>
        <translation>Respuesta del servidor no válida.</translation>
    </message>
    <message>
        <source>no_match_for_account_message</source>
        <translation>El correo electrónico o la contraseña no son correctos. %1Haga clic aquí%2 para crear una cuenta o restablecer su contraseña.</translation>
    </message>
    <message>
        <source>fit_to_width</source>
        <translation>Ajustar al ancho</translation>
    </message>
    <message>
        <source>fit_full_page</source>
        <translation>Página completa</translation>
    </message>
    <message>
        <source>one_page</source>
        <translation>Una página</translation>
    </message>
    <message>
        <source>two_pages</source>
        <translation>Dos páginas</translation>
    </message>
    <message>
        <source>pdf_password_protected</source>
        <translation>Este archivo PDF está protegido con contraseña y no se puede mostrar.</translation>
    </message>
    <message>
        <source>pdf_damaged</source>
        <translation>Este archivo está dañado o no es un archivo PDF.</translation>
    </message>
    <message>
        <source>pdf_cannot_be_opened</source>
        <translation>No se puede abrir este archivo: no existe o no se puede leer.</translation>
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
        <translation>d &apos;de&apos; MMMM &apos;de&apos; yyyy</translation>
    </message>
    <message>
        <source>connection_closed_early</source>
        <translation>La conexión se cerró antes de que se completara la descarga.</translation>
    </message>
    <message>
        <source>settings_not_saved</source>
        <translation>No se pudo guardar la configuración. Los cambios solo se mantienen hasta que se cierre el programa.</translation>
    </message>
    <message>
        <source>library_not_saved</source>
        <translation>No se pudo guardar su biblioteca en el disco. Compruebe el espacio libre en el disco y los permisos de escritura.</translation>
    </message>
    <message>
        <source>collections_not_saved</source>
        <translation>No se pudieron guardar sus colecciones en el disco. Compruebe el espacio libre en el disco y los permisos de escritura.</translation>
    </message>
</context>
</TS>
