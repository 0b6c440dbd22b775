# plotrax --export and --help.
