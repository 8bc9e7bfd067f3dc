<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>L10n</name>
    <message>
        <source>about</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>largest_download_store</source>
        <translation>Крупнейший магазин настольных и ролевых игр для скачивания</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Версия</translation>
    </message>
    <message>
        <source>open_file</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>open_directory</source>
        <translation>Открыть папку</translation>
    </message>
    <message>
        <source>open_images_formats</source>
        <translation>Изображения (*.pdf)</translation>
    </message>
    <message>
        <source>failed_to_add_new_collection</source>
        <translation>Не удалось создать коллекцию: %1</translation>
    </message>
    <message>
        <source>failed_to_remove_collection</source>
        <translation>Не удалось удалить коллекцию «%1»: %2</translation>
    </message>
    <message>
        <source>failed_to_rename_collection</source>
        <translation>Не удалось переименовать коллекцию «%1»: %2</translation>
    </message>
    <message>
        <source>failed_to_add_product_to_collection</source>
        <translation>Не удалось добавить товар в коллекцию «%1»: %2</translation>
    </message>
    <message>
        <source>failed_to_remove_product_from_collection</source>
        <translation>Не удалось убрать товар из коллекции «%1»: %2</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>stop_downloading</source>
        <translation>Остановить загрузку</translation>
    </message>
    <message>
        <source>download_all</source>
        <translation>Скачать всё</translation>
    </message>
    <message>
        <source>download_selected</source>
        <translation>Скачать выбранное</translation>
    </message>
    <message>
        <source>show_application_window</source>
        <translation>Показать окно программы</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>hide_to_tray_message</source>
        <translation>Программа продолжит работу в области уведомлений. Чтобы завершить её, выберите «Выход» в контекстном меню её значка в области уведомлений.</translation>
    </message>
    <message>
        <source>welcome</source>
        <translation>Здравствуйте, %1!</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>Проверка...</translation>
    </message>
    <message>
        <source>sync_library_data</source>
        <translation>Синхронизировать</translation>
    </message>
    <message>
        <source>updating_library_message</source>
        <translation>Подождите немного: мы приводим вашу библиотеку в соответствие с вашей онлайн-библиотекой Veltranor.</translation>
    </message>
    <message>
        <source>failed_to_get_download_url</source>
        <translation>Не удалось получить ссылку для скачивания %1</translation>
    </message>
    <message>
        <source>file_allocation_error</source>
        <translation>Проверьте свободное место на диске. Ошибка выделения места для %1</translation>
    </message>
    <message>
        <source>download_directory_does_not_exist</source>
        <translation>Папка для загрузок %1 не существует (%2)</translation>
    </message>
    <message>
        <source>do_not_have_permissions_to_write_to_directory</source>
        <translation>Нет прав на запись в папку %1 (%2)</translation>
    </message>
    <message>
        <source>cannot_create_file_in_directory</source>
        <translation>Не удаётся создать файл в папке %1 (%2)</translation>
    </message>
    <message>
        <source>unknown_file_error</source>
        <translation>Неизвестная ошибка файла %1</translation>
    </message>
    <message>
        <source>unknown_error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>file_hash_not_returned_from_server</source>
        <translation>Сервер не вернул контрольную сумму для %1</translation>
    </message>
    <message>
        <source>download_error_hash_does_not_match</source>
        <translation>Ошибка загрузки: контрольная сумма не совпадает.</translation>
    </message>
    <message>
        <source>file_downloading_refused</source>
        <translation>Загрузка отклонена. Файл: %1. Статус: %2 (%3)</translation>
    </message>
    <message>
        <source>has_updates</source>
        <translation>С обновлениями</translation>
    </message>
    <message>
        <source>all</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>Скачано</translation>
    </message>
    <message>
        <source>not_downloaded</source>
        <translation>Не скачано</translation>
    </message>
    <message>
        <source>failed_to_create_path_to_store_file</source>
        <translation>Не удалось создать путь для сохранения файла: %1</translation>
    </message>
    <message>
        <source>failed_to_rename_file</source>
        <translation>Не удалось переименовать файл %1</translation>
    </message>
    <message>
        <source>failed_to_delete_file</source>
        <translation>Не удалось удалить файл %1</translation>
    </message>
    <message>
        <source>failed_to_rename_old_file</source>
        <translation>Не удалось переименовать старый файл %1</translation>
    </message>
    <message>
        <source>failed_to_delete_old_file</source>
        <translation>Не удалось удалить старый файл %1</translation>
    </message>
    <message>
        <source>file_missing</source>
        <translation>Файл отсутствует</translation>
    </message>
    <message>
        <source>error_deleting_file_no_external_storage_permissions</source>
        <translation>Ошибка при удалении файла «%0». Предоставьте доступ к внешнему хранилищу.</translation>
    </message>
    <message>
        <source>error_deleting_file_opened_by_other_applications</source>
        <translation>Ошибка при удалении файла «%0». Убедитесь, что он не открыт в другой программе.</translation>
    </message>
    <message>
        <source>error_refreshing_library</source>
        <translation>Ошибка при обновлении библиотеки. Проверьте подключение к интернету.</translation>
    </message>
    <message>
        <source>some_files_failed_to_delete</source>
        <translation>Не удалось удалить некоторые файлы. Нажмите здесь, чтобы посмотреть ошибку.</translation>
    </message>
    <message>
        <source>some_files_failed_to_update</source>
        <translation>Не удалось обновить некоторые файлы. Нажмите здесь, чтобы посмотреть ошибку.</translation>
    </message>
    <message>
        <source>some_files_failed_to_download</source>
        <translation>Не удалось скачать некоторые файлы. Нажмите здесь, чтобы посмотреть ошибку.</translation>
    </message>
    <message>
        <source>download_error</source>
        <translation>Ошибка загрузки: </translation>
    </message>
    <message>
        <source>files_failed_to_delete</source>
        <translation>Не удалось удалить файлы: </translation>
    </message>
    <message>
        <source>files_failed_to_update</source>
        <translation>Не удалось обновить файлы: </translation>
    </message>
    <message>
        <source>files_failed_to_download</source>
        <translation>Не удалось скачать файлы: </translation>
    </message>
    <message>
        <source>scanning_destination_folder</source>
        <translation>Сканирование папки назначения.</translation>
    </message>
    <message>
        <source>migrating_data</source>
        <translation>Перенос данных.</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>download</source>
        <translation>Загрузки</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>change_language_message</source>
        <translation>Язык изменится после перезапуска программы</translation>
    </message>
    <message>
        <source>download_directory</source>
        <translation>Папка для загрузок</translation>
    </message>
    <message>
        <source>number_of_simultaneous_downloads</source>
        <translation>Количество одновременных загрузок</translation>
    </message>
    <message>
        <source>updates</source>
        <translation>Обновления</translation>
    </message>
    <message>
        <source>check_for_new_version_on_app_startup</source>
        <translation>Проверять наличие новой версии при запуске</translation>
    </message>
    <message>
        <source>check_update_availability_now</source>
        <translation>Проверить обновления сейчас</translation>
    </message>
    <message>
        <source>if_files_in_the_library_have_changed</source>
        <translation>Если файлы в библиотеке изменились...</translation>
    </message>
    <message>
        <source>always_ask_before_replacing_old_files</source>
        <translation>Всегда спрашивать перед заменой старых файлов</translation>
    </message>
    <message>
        <source>auto_download_archive_old_files</source>
        <translation>Скачивать автоматически, старые файлы сохранять в архив</translation>
    </message>
    <message>
        <source>auto_download_replace_old_files</source>
        <translation>Скачивать автоматически, старые файлы заменять</translation>
    </message>
    <message>
        <source>additional_options</source>
        <translation>Дополнительные параметры</translation>
    </message>
    <message>
        <source>use_builtin_pdf_reader</source>
        <translation>Открывать PDF-файлы во встроенной читалке [БЕТА]</translation>
    </message>
    <message>
        <source>enable_logging</source>
        <translation>Вести журнал, чтобы помочь улучшить программу</translation>
    </message>
    <message>
        <source>show_confirmation_when_deleting_file</source>
        <translation>Запрашивать подтверждение при удалении файла</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>download_directory_is_not_writable</source>
        <translation>Нет доступа на запись в папку для загрузок. Выберите другую папку.</translation>
    </message>
    <message>
        <source>save_changes</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>sign_out</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>choose_viewer</source>
        <translation>Выбор программы просмотра</translation>
    </message>
    <message>
        <source>choose_viewer_message</source>
        <translation>Хотите попробовать встроенную читалку PDF [БЕТА]?

Примечание: этот выбор можно изменить позже
в настройках.</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>no</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>delete_file</source>
        <translation>Удалить файл?</translation>
    </message>
    <message>
        <source>delete_file_confirmation</source>
        <translation>Вы действительно хотите удалить этот файл?</translation>
    </message>
    <message>
        <source>do_not_show_warning_again</source>
        <translation>Больше не показывать это предупреждение</translation>
    </message>
    <message>
        <source>delete_message</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>delete_collection</source>
        <translation>Удалить коллекцию</translation>
    </message>
    <message>
        <source>confirm_deletion</source>
        <translation>Подтверждение удаления</translation>
    </message>
    <message>
        <source>edit_collection</source>
        <translation>Изменить коллекцию</translation>
    </message>
    <message>
        <source>create_collection</source>
        <translation>Создать коллекцию</translation>
    </message>
    <message>
        <source>create_collection_to_group_titles</source>
        <translation>Создайте коллекцию, чтобы сгруппировать свои товары.</translation>
    </message>
    <message>
        <source>enter_name</source>
        <translation>Введите название...</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation>Подтвердить</translation>
    </message>
    <message>
        <source>delete_сollection_confirmation</source>
        <translation>Вы действительно хотите безвозвратно удалить коллекцию «%1»?</translation>
    </message>
    <message>
        <source>duplicate_files_found</source>
        <translation>Найдены повторяющиеся файлы</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>Пропустить</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>rename_old_file</source>
        <translation>Переименовать старый</translation>
    </message>
    <message>
        <source>searching_folder</source>
        <translation>Поиск в папке...</translation>
    </message>
    <message>
        <source>searching_for_downloaded_files</source>
        <translation>Поиск скачанных файлов. Подождите.</translation>
    </message>
    <message>
        <source>search_finished</source>
        <translation>Поиск завершён!</translation>
    </message>
    <message>
        <source>not_enough_free_space</source>
        <translation>Недостаточно свободного места</translation>
    </message>
    <message>
        <source>download_path_is_unavailable</source>
        <translation>Путь для загрузки недоступен. Проверьте настройки и повторите попытку.</translation>
    </message>
    <message>
        <source>free_up_space_message</source>
        <translation>Вы пытаетесь обновить или скачать %1, а свободно только
%2. Освободите место и повторите попытку.</translation>
    </message>
    <message>
        <source>try_again</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>unselect_all</source>
        <translation>Снять выбор</translation>
    </message>
    <message>
        <source>select_all</source>
        <translation>Выбрать все</translation>
    </message>
    <message>
        <source>select_columns_to_display</source>
        <translation>Выберите столбцы для показа</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>Синхронизировать</translation>
    </message>
    <message>
        <source>thumbnail</source>
        <translation>Миниатюра</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>publisher</source>
        <translation>Издатель</translation>
    </message>
    <message>
        <source>rule_system</source>
        <translation>Система правил</translation>
    </message>
    <message>
        <source>files</source>
        <translation>Файлы</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Действия</translation>
    </message>
    <message>
        <source>last_updated</source>
        <translation>Последнее обновление</translation>
    </message>
    <message>
        <source>no_updates_available</source>
        <translation>Обновлений нет</translation>
    </message>
    <message>
        <source>update_available</source>
        <translation>Доступно обновление!</translation>
    </message>
    <message>
        <source>downloading_update</source>
        <translation>Загрузка обновления. Подождите...</translation>
    </message>
    <message>
        <source>new_version_available</source>
        <translation>Доступна новая версия! Обновить сейчас?</translation>
    </message>
    <message>
        <source>update_now</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Позже</translation>
    </message>
    <message>
        <source>update_file</source>
        <translation>Обновление файла</translation>
    </message>
    <message>
        <source>remember_my_choice</source>
        <translation>Запомнить мой выбор</translation>
    </message>
    <message>
        <source>do_not_update</source>
        <translation>Не обновлять</translation>
    </message>
    <message>
        <source>select_folder</source>
        <translation>Выбрать папку</translation>
    </message>
    <message>
        <source>collections</source>
        <translation>Коллекции</translation>
    </message>
    <message>
        <source>manage_collections</source>
        <translation>Управление коллекциями</translation>
    </message>
    <message>
        <source>create_new_collection</source>
        <translation>Новая коллекция</translation>
    </message>
    <message>
        <source>wrong_key</source>
        <translation>Неверный ключ. Попробуйте ввести ключ ещё раз.</translation>
    </message>
    <message>
        <source>welcome_to_the</source>
        <translation>Добро пожаловать в приложение</translation>
    </message>
    <message>
        <source>library_app</source>
        <translation>Библиотека</translation>
    </message>
    <message>
        <source>promo_message</source>
        <translation>Легко синхронизируйте свою библиотеку с Tamarindhall и всеми сайтами Veltranor.
Чтобы начать, привяжите свою онлайн-учётную запись, введя ключ приложения
ниже.</translation>
    </message>
    <message>
        <source>login_information_message</source>
        <translation>(Входите в Tamarindhall с тем же адресом электронной почты и паролем, что и на любом другом сайте Veltranor)</translation>
    </message>
    <message>
        <source>enter_login_here</source>
        <translation>Введите логин</translation>
    </message>
    <message>
        <source>hide_password</source>
        <translation>Скрыть пароль</translation>
    </message>
    <message>
        <source>show_password</source>
        <translation>Показать пароль</translation>
    </message>
    <message>
        <source>enter_password_here</source>
        <translation>Введите пароль</translation>
    </message>
    <message>
        <source>enter_login_and_password</source>
        <translation>Введите логин и пароль или ключ приложения</translation>
    </message>
    <message>
        <source>application_key</source>
        <translation>Ключ приложения:</translation>
    </message>
    <message>
        <source>or</source>
        <translation>Или</translation>
    </message>
    <message>
        <source>enter_key</source>
        <translation>Введите ключ...</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>Вставить</translation>
    </message>
    <message>
        <source>log_in</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>search</source>
        <translation>Поиск...</translation>
    </message>
    <message>
        <source>new_to_old</source>
        <translation>Сначала новые</translation>
    </message>
    <message>
        <source>old_to_new</source>
        <translation>Сначала старые</translation>
    </message>
    <message>
        <source>title_a_z</source>
        <translation>Название А-Я</translation>
    </message>
    <message>
        <source>title_z_a</source>
        <translation>Название Я-А</translation>
    </message>
    <message>
        <source>publisher_a_z</source>
        <translation>Издатель А-Я</translation>
    </message>
    <message>
        <source>publisher_z_a</source>
        <translation>Издатель Я-А</translation>
    </message>
    <message>
        <source>rule_system_a_z</source>
        <translation>Система правил А-Я</translation>
    </message>
    <message>
        <source>rule_system_z_a</source>
        <translation>Система правил Я-А</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>unknown_status</source>
        <translation>Неизвестное состояние</translation>
    </message>
    <message>
        <source>errors</source>
        <translation>Ошибки</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>pdfViewer</source>
        <translation>Просмотр PDF</translation>
    </message>
    <message>
        <source>back_to_reader</source>
        <translation>Вернуться к чтению</translation>
    </message>
    <message>
        <source>find_text</source>
        <translation>Найти текст</translation>
    </message>
    <message>
        <source>of</source>
        <translation>Из</translation>
    </message>
    <message>
        <source>download_file_message_desktop</source>
        <translation>Файл «%1» уже существует. Что вы хотите сделать?</translation>
    </message>
    <message>
        <source>download_file_message_mobile</source>
        <translation>Файл «%1» уже есть. Что сделать?</translation>
    </message>
    <message>
        <source>update_file_message_desktop</source>
        <translation>Файл «%1» уже есть в вашей библиотеке. Что вы хотите сделать?</translation>
    </message>
    <message>
        <source>update_file_message_mobile</source>
        <translation>Файл «%1» уже есть в библиотеке. Что сделать?</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Библиотека</translation>
    </message>
    <message>
        <source>back_to_top</source>
        <translation>Наверх</translation>
    </message>
    <message>
        <source>invalid_server_response</source>
        <translation>Некорректный ответ сервера.</translation>
    </message>
    <message>
        <source>no_match_for_account_message</source>
        <translation>Неверный адрес электронной почты или пароль. %1Нажмите здесь%2, чтобы создать учётную запись или сбросить пароль.</translation>
    </message>
    <message>
        <source>fit_to_width</source>
        <translation>По ширине</translation>
    </message>
    <message>
        <source>fit_full_page</source>
        <translation>Страница целиком</translation>
    </message>
    <message>
        <source>one_page</source>
        <translation>Одна страница</translation>
    </message>
    <message>
        <source>two_pages</source>
        <translation>Две страницы</translation>
    </message>
    <message>
        <source>pdf_password_protected</source>
        <translation>Этот PDF-файл защищён паролем и не может быть показан.</translation>
    </message>
    <message>
        <source>pdf_damaged</source>
        <translation>Этот файл повреждён или не является PDF-файлом.</translation>
    </message>
    <message>
        <source>pdf_cannot_be_opened</source>
        <translation>Этот файл не удаётся открыть: он отсутствует или не читается.</translation>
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
        <translation>d MMMM yyyy &apos;г.&apos;</translation>
    </message>
    <message>
        <source>connection_closed_early</source>
        <translation>Соединение закрылось до завершения загрузки.</translation>
    </message>
    <message>
        <source>settings_not_saved</source>
        <translation>Не удалось сохранить настройки. Изменения действуют только до закрытия программы.</translation>
    </message>
    <message>
        <source>library_not_saved</source>
        <translation>Не удалось сохранить библиотеку на диск. Проверьте свободное место на диске и права на запись.</translation>
    </message>
    <message>
        <source>collections_not_saved</source>
        <translation>Не удалось сохранить коллекции на диск. Проверьте свободное место на диске и права на запись.</translation>
    </message>
</context>
</TS>
