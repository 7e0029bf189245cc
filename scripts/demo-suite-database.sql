-- A small suite database of the project's own making, for the demo and the end-to-end test of
-- the unattended backup. Run it in an empty database after
--   SET @logon_user = 'the database user that logs on', @admin_email = 'the administrator address';
-- It holds the personnel table with one active system administrator (user name @logon_user), the
-- document list with about 200 documents whose contents lie in document_blob (ids below 5000) and
-- document_blob_1 (ids 5000 to 9999), names that need cleaning, and three ordinary tables of a
-- few thousand rows. Every value is fixed, so two runs give the same database.

CREATE TABLE users (
  id INT PRIMARY KEY, activ INT, defaultgroup INT, usergroup2 INT, meetinggroup INT,
  initials VARCHAR(10), realname VARCHAR(100), username VARCHAR(80), email VARCHAR(100),
  passwd VARCHAR(50), passwdvariant INT, computername VARCHAR(50), department VARCHAR(50),
  costcenter VARCHAR(50), defaultprojectid INT, companyid INT, checked INT, parameter TEXT,
  persons TEXT, object_tag INT, logoncount INT DEFAULT 0, workschedule INT DEFAULT 0
) DEFAULT CHARSET=utf8mb4;
INSERT INTO users VALUES
  (1, 1, 12, 0, 0, 'KA', 'Kari Admin', @logon_user, @admin_email, '', 0, 'kontor-1', 'IT', '100', 0, 1, 3,
   'system=A;document=RW;', '', 0, 0, 0),
  (2, 1, 12, 0, 0, 'OL', 'Ola Lager', 'ola', 'ola@fjordkontor-demo.no', '', 0, 'lager-2', 'Lager', '200', 0, 1, 3,
   'orders=RW;', '', 0, 0, 0),
  (3, 0, 12, 0, 0, 'TS', 'Tidlegare Tilsett', 'tidlegare', 'slutta@fjordkontor-demo.no', '', 0, '', '', '', 0, 1, 12,
   '', '', 0, 0, 0);

CREATE TABLE customers (
  id INT PRIMARY KEY, name VARCHAR(120) NOT NULL, city VARCHAR(60), credit DECIMAL(12,2),
  created DATE, note TEXT NULL
) DEFAULT CHARSET=utf8mb4;
INSERT INTO customers
SELECT seq, CONCAT(ELT(1 + seq % 6, 'Fjord', 'Bre', 'Ås', 'Vik', 'Øyr', 'Li'), 'bygg ', seq, ' AS'),
       ELT(1 + seq % 5, 'Førde', 'Bergen', 'Ålesund', 'Florø', 'Sogndal'),
       ROUND((seq * 37) % 100000 / 3, 2), DATE_ADD('2015-01-01', INTERVAL seq % 3000 DAY),
       IF(seq % 7 = 0, NULL, CONCAT('Merknad ''', seq, ''' med "sitat" og \\ skråstrek'))
FROM seq_1_to_3000;

CREATE TABLE products (
  id INT PRIMARY KEY, code CHAR(8) NOT NULL, title VARCHAR(100), price DOUBLE, stock SMALLINT,
  picture BLOB NULL
) DEFAULT CHARSET=utf8mb4;
INSERT INTO products
SELECT seq, LPAD(seq, 8, '0'), CONCAT('Vare nr. ', seq, IF(seq % 10 = 0, ' (utgått)', '')),
       seq * 1.25 + 0.1, CAST((seq * 13) % 500 AS SIGNED) - 20, IF(seq % 4 = 0, UNHEX(SHA2(seq, 256)), NULL)
FROM seq_1_to_1000;

CREATE TABLE orders (
  id INT PRIMARY KEY, customer_id INT NOT NULL, product_id INT NOT NULL, amount INT,
  ordered DATETIME, delivered DATETIME NULL, status ENUM('ny','sendt','levert') NOT NULL
) DEFAULT CHARSET=utf8mb4;
INSERT INTO orders
SELECT seq, 1 + seq % 3000, 1 + seq % 1000, 1 + seq % 9,
       DATE_ADD('2023-01-01 08:00:00', INTERVAL seq * 17 MINUTE),
       IF(seq % 3 = 0, NULL, DATE_ADD('2023-01-02 12:00:00', INTERVAL seq * 17 MINUTE)),
       ELT(1 + seq % 3, 'ny', 'sendt', 'levert')
FROM seq_1_to_5000;

CREATE TABLE document (
  id INT PRIMARY KEY, dataincluded INT, document_created DATETIME NULL, document_name VARCHAR(200),
  updated DATETIME NULL, document_size INT
) DEFAULT CHARSET=utf8mb4;
CREATE TABLE document_blob (id INT PRIMARY KEY, document_data LONGBLOB) DEFAULT CHARSET=utf8mb4;
CREATE TABLE document_blob_1 (id INT PRIMARY KEY, document_data LONGBLOB) DEFAULT CHARSET=utf8mb4;

-- 150 documents in document_blob and 50 in document_blob_1; every 25th has no stored content.
INSERT INTO document
SELECT id, IF(seq % 25 = 0, 0, 1), DATE_ADD('2024-01-15 09:00:00', INTERVAL seq * 7 HOUR),
       CASE seq % 8
         WHEN 0 THEN CONCAT('Tilbod ', seq, '/2024: Fjordvegen "B".pdf')
         WHEN 1 THEN CONCAT('Rapport <utkast> ', seq, '?.docx')
         WHEN 2 THEN CONCAT('Møtereferat ', seq, ' – styret.txt')
         WHEN 3 THEN CONCAT('Teikning|', seq, '*rev2.dwg')
         WHEN 4 THEN CONCAT('C:\\Dokument\\Faktura ', seq, '.pdf')
         ELSE CONCAT('Notat ', seq, '.txt')
       END,
       DATE_ADD('2024-02-01 10:00:00', INTERVAL seq HOUR), 0
FROM (SELECT seq, IF(seq <= 150, seq, 4850 + seq) AS id FROM seq_1_to_200) numbered;

INSERT INTO document_blob
SELECT id, CONCAT('Dokument ', id, '\n', REPEAT(CONCAT(SHA2(id, 256), '\n'), 1 + id % 40)) FROM document WHERE id < 5000;
INSERT INTO document_blob_1
SELECT id, CONCAT('Dokument ', id, '\n', REPEAT(CONCAT(SHA2(id, 256), '\n'), 1 + id % 40)) FROM document WHERE id >= 5000;
UPDATE document d JOIN document_blob b ON b.id = d.id SET d.document_size = LENGTH(b.document_data);
UPDATE document d JOIN document_blob_1 b ON b.id = d.id SET d.document_size = LENGTH(b.document_data);
