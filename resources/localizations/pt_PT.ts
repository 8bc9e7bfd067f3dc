<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>L10n</name>
    <message>
        <source>about</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>largest_download_store</source>
        <translation>A maior loja de jogos de mesa e de RPG para transferir</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Versão</translation>
    </message>
    <message>
        <source>open_file</source>
        <translation>Abrir ficheiro</translation>
    </message>
    <message>
        <source>open_directory</source>
        <translation>Abrir pasta</translation>
    </message>
    <message>
        <source>open_images_formats</source>
        <translation>Imagens (*.pdf)</translation>
    </message>
    <message>
        <source>failed_to_add_new_collection</source>
        <translation>Não foi possível criar a coleção: %1</translation>
    </message>
    <message>
        <source>failed_to_remove_collection</source>
        <translation>Não foi possível remover a coleção &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>failed_to_rename_collection</source>
        <translation>Não foi possível mudar o nome da coleção &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>failed_to_add_product_to_collection</source>
        <translation>Não foi possível adicionar o produto à coleção &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>failed_to_remove_product_from_collection</source>
        <translation>Não foi possível remover o produto da coleção &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Desconhecido</translation>
    </message>
    <message>
        <source>stop_downloading</source>
        <translation>Parar transferência</translation>
    </message>
    <message>
        <source>download_all</source>
        <translation>Transferir tudo</translation>
    </message>
    <message>
        <source>download_selected</source>
        <translation>Transferir seleção</translation>
    </message>
    <message>
        <source>show_application_window</source>
        <translation>Mostrar a janela da aplicação</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>hide_to_tray_message</source>
        <translation>O programa continuará a ser executado na área de notificação. Para o terminar, escolha Sair no menu de contexto do seu ícone na área de notificação.</translation>
    </message>
    <message>
        <source>welcome</source>
        <translation>Olá, %1!</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>A verificar...</translation>
    </message>
    <message>
        <source>sync_library_data</source>
        <translation>Sincronizar biblioteca</translation>
    </message>
    <message>
        <source>updating_library_message</source>
        <translation>Aguarde um momento enquanto atualizamos a sua biblioteca para corresponder à sua biblioteca online da Veltranor.</translation>
    </message>
    <message>
        <source>failed_to_get_download_url</source>
        <translation>Não foi possível obter o URL de transferência de %1</translation>
    </message>
    <message>
        <source>file_allocation_error</source>
        <translation>Verifique o espaço livre no disco. Erro ao reservar espaço para %1</translation>
    </message>
    <message>
        <source>download_directory_does_not_exist</source>
        <translation>A pasta de transferências %1 não existe para %2</translation>
    </message>
    <message>
        <source>do_not_have_permissions_to_write_to_directory</source>
        <translation>Sem permissão para escrever na pasta %1 para %2</translation>
    </message>
    <message>
        <source>cannot_create_file_in_directory</source>
        <translation>Não é possível criar o ficheiro na pasta %1 para %2</translation>
    </message>
    <message>
        <source>unknown_file_error</source>
        <translation>Erro de ficheiro desconhecido em %1</translation>
    </message>
    <message>
        <source>unknown_error</source>
        <translation>Erro desconhecido</translation>
    </message>
    <message>
        <source>file_hash_not_returned_from_server</source>
        <translation>O servidor não devolveu a soma de verificação de %1</translation>
    </message>
    <message>
        <source>download_error_hash_does_not_match</source>
        <translation>Erro de transferência: a soma de verificação não corresponde.</translation>
    </message>
    <message>
        <source>file_downloading_refused</source>
        <translation>Transferência recusada. Ficheiro: %1. Estado: %2 (%3)</translation>
    </message>
    <message>
        <source>has_updates</source>
        <translation>Com atualizações</translation>
    </message>
    <message>
        <source>all</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>Transferido</translation>
    </message>
    <message>
        <source>not_downloaded</source>
        <translation>Não transferido</translation>
    </message>
    <message>
        <source>failed_to_create_path_to_store_file</source>
        <translation>Não foi possível criar o caminho para guardar o ficheiro: %1</translation>
    </message>
    <message>
        <source>failed_to_rename_file</source>
        <translation>Não foi possível mudar o nome do ficheiro %1</translation>
    </message>
    <message>
        <source>failed_to_delete_file</source>
        <translation>Não foi possível eliminar o ficheiro %1</translation>
    </message>
    <message>
        <source>failed_to_rename_old_file</source>
        <translation>Não foi possível mudar o nome do ficheiro antigo %1</translation>
    </message>
    <message>
        <source>failed_to_delete_old_file</source>
        <translation>Não foi possível eliminar o ficheiro antigo %1</translation>
    </message>
    <message>
        <source>file_missing</source>
        <translation>Ficheiro em falta</translation>
    </message>
    <message>
        <source>error_deleting_file_no_external_storage_permissions</source>
        <translation>Erro ao eliminar o ficheiro &quot;%0&quot;. Conceda permissão de acesso ao armazenamento externo.</translation>
    </message>
    <message>
        <source>error_deleting_file_opened_by_other_applications</source>
        <translation>Erro ao eliminar o ficheiro &quot;%0&quot;. Verifique se não está aberto noutra aplicação.</translation>
    </message>
    <message>
        <source>error_refreshing_library</source>
        <translation>Erro ao atualizar a biblioteca. Verifique a sua ligação à Internet.</translation>
    </message>
    <message>
        <source>some_files_failed_to_delete</source>
        <translation>Não foi possível eliminar alguns dos seus ficheiros. Clique aqui para ver o erro.</translation>
    </message>
    <message>
        <source>some_files_failed_to_update</source>
        <translation>Não foi possível atualizar alguns dos seus ficheiros. Clique aqui para ver o erro.</translation>
    </message>
    <message>
        <source>some_files_failed_to_download</source>
        <translation>Não foi possível transferir alguns dos seus ficheiros. Clique aqui para ver o erro.</translation>
    </message>
    <message>
        <source>download_error</source>
        <translation>Erro de transferência: </translation>
    </message>
    <message>
        <source>files_failed_to_delete</source>
        <translation>Ficheiros não eliminados: </translation>
    </message>
    <message>
        <source>files_failed_to_update</source>
        <translation>Ficheiros não atualizados: </translation>
    </message>
    <message>
        <source>files_failed_to_download</source>
        <translation>Ficheiros não transferidos: </translation>
    </message>
    <message>
        <source>scanning_destination_folder</source>
        <translation>A analisar a pasta de destino.</translation>
    </message>
    <message>
        <source>migrating_data</source>
        <translation>A migrar os dados.</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Definições</translation>
    </message>
    <message>
        <source>download</source>
        <translation>Transferências</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>change_language_message</source>
        <translation>O idioma será alterado quando reiniciar a aplicação</translation>
    </message>
    <message>
        <source>download_directory</source>
        <translation>Pasta de transferências</translation>
    </message>
    <message>
        <source>number_of_simultaneous_downloads</source>
        <translation>Número de transferências em simultâneo</translation>
    </message>
    <message>
        <source>updates</source>
        <translation>Atualizações</translation>
    </message>
    <message>
        <source>check_for_new_version_on_app_startup</source>
        <translation>Procurar uma nova versão ao iniciar a aplicação</translation>
    </message>
    <message>
        <source>check_update_availability_now</source>
        <translation>Procurar atualizações agora</translation>
    </message>
    <message>
        <source>if_files_in_the_library_have_changed</source>
        <translation>Se os ficheiros da biblioteca tiverem mudado...</translation>
    </message>
    <message>
        <source>always_ask_before_replacing_old_files</source>
        <translation>Perguntar sempre antes de substituir ficheiros antigos</translation>
    </message>
    <message>
        <source>auto_download_archive_old_files</source>
        <translation>Transferir automaticamente, arquivar ficheiros antigos</translation>
    </message>
    <message>
        <source>auto_download_replace_old_files</source>
        <translation>Transferir automaticamente, substituir ficheiros antigos</translation>
    </message>
    <message>
        <source>additional_options</source>
        <translation>Opções adicionais</translation>
    </message>
    <message>
        <source>use_builtin_pdf_reader</source>
        <translation>Usar o leitor integrado para abrir ficheiros PDF [BETA]</translation>
    </message>
    <message>
        <source>enable_logging</source>
        <translation>Ativar o registo para ajudar a melhorar a aplicação</translation>
    </message>
    <message>
        <source>show_confirmation_when_deleting_file</source>
        <translation>Pedir confirmação ao eliminar um ficheiro</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>download_directory_is_not_writable</source>
        <translation>Não é possível escrever na pasta de transferências. Selecione outra.</translation>
    </message>
    <message>
        <source>save_changes</source>
        <translation>Guardar alterações</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>sign_out</source>
        <translation>Terminar sessão</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>choose_viewer</source>
        <translation>Escolher visualizador</translation>
    </message>
    <message>
        <source>choose_viewer_message</source>
        <translation>Quer experimentar o leitor de PDF integrado [BETA]?

Nota: pode alterar esta preferência mais tarde
nas definições.</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Sim</translation>
    </message>
    <message>
        <source>no</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>delete_file</source>
        <translation>Eliminar ficheiro?</translation>
    </message>
    <message>
        <source>delete_file_confirmation</source>
        <translation>Tem a certeza de que quer eliminar este ficheiro?</translation>
    </message>
    <message>
        <source>do_not_show_warning_again</source>
        <translation>Não mostrar este aviso novamente</translation>
    </message>
    <message>
        <source>delete_message</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>delete_collection</source>
        <translation>Eliminar coleção</translation>
    </message>
    <message>
        <source>confirm_deletion</source>
        <translation>Confirmar eliminação</translation>
    </message>
    <message>
        <source>edit_collection</source>
        <translation>Editar coleção</translation>
    </message>
    <message>
        <source>create_collection</source>
        <translation>Criar uma coleção</translation>
    </message>
    <message>
        <source>create_collection_to_group_titles</source>
        <translation>Crie uma coleção para agrupar os seus títulos.</translation>
    </message>
    <message>
        <source>enter_name</source>
        <translation>Introduza um nome...</translation>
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
        <translation>Tem a certeza de que quer eliminar definitivamente a coleção &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>duplicate_files_found</source>
        <translation>Ficheiros duplicados encontrados</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>Ignorar</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>Substituir</translation>
    </message>
    <message>
        <source>rename_old_file</source>
        <translation>Renomear antigo</translation>
    </message>
    <message>
        <source>searching_folder</source>
        <translation>A procurar na pasta...</translation>
    </message>
    <message>
        <source>searching_for_downloaded_files</source>
        <translation>A procurar ficheiros transferidos. Aguarde.</translation>
    </message>
    <message>
        <source>search_finished</source>
        <translation>Pesquisa concluída!</translation>
    </message>
    <message>
        <source>not_enough_free_space</source>
        <translation>Espaço livre insuficiente</translation>
    </message>
    <message>
        <source>download_path_is_unavailable</source>
        <translation>O caminho de transferência não está disponível. Verifique as definições e tente novamente.</translation>
    </message>
    <message>
        <source>free_up_space_message</source>
        <translation>Está a tentar atualizar ou transferir %1, mas só lhe restam %2
livres. Liberte espaço e tente novamente.</translation>
    </message>
    <message>
        <source>try_again</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>unselect_all</source>
        <translation>Desmarcar tudo</translation>
    </message>
    <message>
        <source>select_all</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message>
        <source>select_columns_to_display</source>
        <translation>Selecione as colunas a mostrar</translation>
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
        <translation>Editora</translation>
    </message>
    <message>
        <source>rule_system</source>
        <translation>Sistema de regras</translation>
    </message>
    <message>
        <source>files</source>
        <translation>Ficheiros</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Ações</translation>
    </message>
    <message>
        <source>last_updated</source>
        <translation>Última atualização</translation>
    </message>
    <message>
        <source>no_updates_available</source>
        <translation>Sem atualizações disponíveis</translation>
    </message>
    <message>
        <source>update_available</source>
        <translation>Atualização disponível!</translation>
    </message>
    <message>
        <source>downloading_update</source>
        <translation>A transferir a atualização. Aguarde...</translation>
    </message>
    <message>
        <source>new_version_available</source>
        <translation>Nova versão disponível! Atualizar agora?</translation>
    </message>
    <message>
        <source>update_now</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>later</source>
        <translation>Mais tarde</translation>
    </message>
    <message>
        <source>update_file</source>
        <translation>Atualizar ficheiro</translation>
    </message>
    <message>
        <source>remember_my_choice</source>
        <translation>Lembrar a minha escolha</translation>
    </message>
    <message>
        <source>do_not_update</source>
        <translation>Não atualizar</translation>
    </message>
    <message>
        <source>select_folder</source>
        <translation>Selecionar pasta</translation>
    </message>
    <message>
        <source>collections</source>
        <translation>Coleções</translation>
    </message>
    <message>
        <source>manage_collections</source>
        <translation>Gerir coleções</translation>
    </message>
    <message>
        <source>create_new_collection</source>
        <translation>Criar nova coleção</translation>
    </message>
    <message>
        <source>wrong_key</source>
        <translation>Chave incorreta. Tente introduzir a chave novamente.</translation>
    </message>
    <message>
        <source>welcome_to_the</source>
        <translation>Bem-vindo à aplicação</translation>
    </message>
    <message>
        <source>library_app</source>
        <translation>Biblioteca</translation>
    </message>
    <message>
        <source>promo_message</source>
        <translation>Sincronize facilmente a sua biblioteca da Tamarindhall e de todos os sites da Veltranor.
Para começar, associe a sua conta online introduzindo uma chave de aplicação
abaixo.</translation>
    </message>
    <message>
        <source>login_information_message</source>
        <translation>(Inicie sessão na Tamarindhall com o mesmo email e palavra-passe que usa em qualquer outro site da Veltranor)</translation>
    </message>
    <message>
        <source>enter_login_here</source>
        <translation>Introduza aqui o seu utilizador</translation>
    </message>
    <message>
        <source>hide_password</source>
        <translation>Ocultar palavra-passe</translation>
    </message>
    <message>
        <source>show_password</source>
        <translation>Mostrar palavra-passe</translation>
    </message>
    <message>
        <source>enter_password_here</source>
        <translation>Introduza aqui a sua palavra-passe</translation>
    </message>
    <message>
        <source>enter_login_and_password</source>
        <translation>Introduza o utilizador e a palavra-passe, ou a chave de aplicação</translation>
    </message>
    <message>
        <source>application_key</source>
        <translation>Chave de aplicação:</translation>
    </message>
    <message>
        <source>or</source>
        <translation>Ou</translation>
    </message>
    <message>
        <source>enter_key</source>
        <translation>Introduza a chave...</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>Colar</translation>
    </message>
    <message>
        <source>log_in</source>
        <translation>Iniciar sessão</translation>
    </message>
    <message>
        <source>search</source>
        <translation>Pesquisar...</translation>
    </message>
    <message>
        <source>new_to_old</source>
        <translation>Mais recentes</translation>
    </message>
    <message>
        <source>old_to_new</source>
        <translation>Mais antigos</translation>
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
        <translation>Editora A-Z</translation>
    </message>
    <message>
        <source>publisher_z_a</source>
        <translation>Editora Z-A</translation>
    </message>
    <message>
        <source>rule_system_a_z</source>
        <translation>Sistema de regras A-Z</translation>
    </message>
    <message>
        <source>rule_system_z_a</source>
        <translation>Sistema de regras Z-A</translation>
    </message>
    <message>
        <source>retry</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>unknown_status</source>
        <translation>Estado desconhecido</translation>
    </message>
    <message>
        <source>errors</source>
        <translation>Erros</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>pdfViewer</source>
        <translation>Visualizador de PDF</translation>
    </message>
    <message>
        <source>back_to_reader</source>
        <translation>Voltar ao leitor</translation>
    </message>
    <message>
        <source>find_text</source>
        <translation>Localizar texto</translation>
    </message>
    <message>
        <source>of</source>
        <translation>De</translation>
    </message>
    <message>
        <source>download_file_message_desktop</source>
        <translation>O ficheiro &quot;%1&quot; já existe. O que pretende fazer?</translation>
    </message>
    <message>
        <source>download_file_message_mobile</source>
        <translation>O ficheiro &quot;%1&quot; já existe. O que quer fazer?</translation>
    </message>
    <message>
        <source>update_file_message_desktop</source>
        <translation>O ficheiro &quot;%1&quot; já está na sua biblioteca. O que pretende fazer?</translation>
    </message>
    <message>
        <source>update_file_message_mobile</source>
        <translation>O ficheiro &quot;%1&quot; já está na sua biblioteca. O que quer fazer?</translation>
    </message>
    <message>
        <source>library</source>
        <translation>Biblioteca</translation>
    </message>
    <message>
        <source>back_to_top</source>
        <translation>Voltar ao topo</translation>
    </message>
    <message>
        <source>invalid_server_response</source>
        <translation>Resposta inválida do servidor.</translation>
    </message>
    <message>
        <source>no_match_for_account_message</source>
        <translation>O email ou a palavra-passe não estão corretos. %1Clique aqui%2 para criar uma conta ou repor a palavra-passe.</translation>
    </message>
    <message>
        <source>fit_to_width</source>
        <translation>Ajustar à largura</translation>
    </message>
    <message>
        <source>fit_full_page</source>
        <translation>Página inteira</translation>
    </message>
    <message>
        <source>one_page</source>
        <translation>Uma página</translation>
    </message>
    <message>
        <source>two_pages</source>
        <translation>Duas páginas</translation>
    </message>
    <message>
        <source>pdf_password_protected</source>
        <translation>Este ficheiro PDF está protegido por palavra-passe e não pode ser mostrado.</translation>
    </message>
    <message>
        <source>pdf_damaged</source>
        <translation>Este ficheiro está danificado ou não é um ficheiro PDF.</translation>
    </message>
    <message>
        <source>pdf_cannot_be_opened</source>
        <translation>Não é possível abrir este ficheiro: não existe ou não pode ser lido.</translation>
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
        <translation>A ligação foi fechada antes de a transferência estar concluída.</translation>
    </message>
    <message>
        <source>settings_not_saved</source>
        <translation>Não foi possível guardar as definições. As alterações só se mantêm até o programa ser fechado.</translation>
    </message>
    <message>
        <source>library_not_saved</source>
        <translation>Não foi possível guardar a sua biblioteca no disco. Verifique o espaço livre no disco e as permissões de escrita.</translation>
    </message>
    <message>
        <source>collections_not_saved</source>
        <translation>Não foi possível guardar as suas coleções no disco. Verifique o espaço livre no disco e as permissões de escrita.</translation>
    </message>
</context>
</TS>
