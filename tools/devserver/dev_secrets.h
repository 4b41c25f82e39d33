#pragma once
// Random secrets and codes of the development server, all from the system's
// secure source, and the hash under which a secret is kept.
#include <QString>

QString dev_server_random_hex(int bytes);
// Upper-case letters and digits without look-alikes (no I, O, 0, 1).
QString dev_server_code(int length);
// SHA-256 in hex: the server keeps only this, so nothing it holds is usable as a secret.
QString dev_server_secret_hash(const QString& secret);
