@echo off
rem WWIV's upload command on Windows: WWIV passes the upload's folder and its name
rem apart, and judges the upload by whether its file is still there once the command has
rem run. Enter
rem
rem     UPLOAD_CMD = C:\BBS\TARNWICK\WWIV-UPLOAD.BAT %2 %3
rem
rem and set QUARANTINE in TARNWICK.CFG, so that a duplicate is moved out of the upload
rem folder. The folder may end with a backslash or not. The rest is TARNWICK-HOOK.BAT's,
rem which must stand beside this file.
setlocal
set "FOLDER=%~1"
if "%FOLDER:~-1%"=="\" set "FOLDER=%FOLDER:~0,-1%"
call "%~dp0tarnwick-hook.bat" "%FOLDER%\%~2"
exit /b %ERRORLEVEL%
