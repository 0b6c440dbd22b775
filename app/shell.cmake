# The application, main window and command table: library app, executable plotrax.
