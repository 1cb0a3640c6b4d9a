# Installed like a desktop game, every desktop file named after the identifier.
include(GNUInstallDirs)
set(APP_ID ${HOLLOWGATE_IDENTIFIER})
set(DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(GENERATED ${CMAKE_CURRENT_BINARY_DIR}/packaging)
execute_process(COMMAND date -u -R -d "${HOLLOWGATE_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE HOLLOWGATE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
string(SUBSTRING "${HOLLOWGATE_SUMMARY}" 0 1 SUMMARY_FIRST)
string(SUBSTRING "${HOLLOWGATE_SUMMARY}" 1 -1 SUMMARY_REST)
string(TOLOWER "${SUMMARY_FIRST}" SUMMARY_FIRST)
set(HOLLOWGATE_SUMMARY_LOWER "${SUMMARY_FIRST}${SUMMARY_REST}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/desktop.in ${GENERATED}/${APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/metainfo.xml.in ${GENERATED}/${APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${GENERATED}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${GENERATED}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/hollowgatedos.6.in ${GENERATED}/${PROJECT_NAME}.6 @ONLY)
# Debian wants these two compressed, without a time stamp in the archive.
foreach(page changelog ${PROJECT_NAME}.6)
    add_custom_command(OUTPUT ${GENERATED}/${page}.gz
                       COMMAND gzip -9n -c ${GENERATED}/${page} > ${GENERATED}/${page}.gz
                       DEPENDS ${GENERATED}/${page})
endforeach()
add_custom_target(compressed_docs ALL
                  DEPENDS ${GENERATED}/changelog.gz ${GENERATED}/${PROJECT_NAME}.6.gz)

install(TARGETS hollowgatedos RUNTIME DESTINATION games)
install(FILES ${GENERATED}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GENERATED}/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${GENERATED}/copyright ${GENERATED}/changelog.gz DESTINATION ${DOC_DIR})
install(FILES ${GENERATED}/${PROJECT_NAME}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME ${APP_ID}.png)
foreach(size 128 256)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${APP_ID}.png)
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${APP_ID}.svg)


# The AppArmor profile is shipped aside: the package's scripts put it where
# AppArmor loads profiles, only where AppArmor can parse it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/apparmor/hollowgatedos DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/apparmor)
