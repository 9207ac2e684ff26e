-- Members and their money: patients (t_cli_patient), member cards (T_Bas_Card, with a row
-- version), member types and levels with their score rates (T_Bas_Member_Type_Score) and
-- the points journal (T_Bas_Jifen_Record).
--
-- Where a member's balance lives: for card class "1" the card row holds cash (cashmt) and
-- gift (amount - cashmt); for any other class, and for a patient without a card, the
-- patient row holds them (cliamt, disamt). Points live on the patient row for card class
-- "0" (visit card) and without a card, else on the card row (score). The server's
-- balance units read them through one helper (procedures/member_balance.h).

create table if not exists t_cli_patient (
  id bigint primary key,
  code varchar(18) collate QELCI not null default '',
  name nvarchar(25) collate QELCI not null default '',
  pinyin varchar(25) collate QELCI,
  wb varchar(25) collate QELCI,
  sex varchar(10),
  birthday datetime,
  idcardno varchar(18) collate QELCI,
  certificateno varchar(30),
  SIDtype varchar(10),
  Sidcardno varchar(50),
  nation varchar(10),
  country varchar(10),
  profession varchar(10),
  marriage varchar(10),
  bloodtype varchar(10),
  ABOxx varchar(10),
  RHxx varchar(10),
  Education varchar(10),
  MJ varchar(10),
  mstype varchar(10),
  patienttype varchar(10),
  salesman varchar(10),
  areaid varchar(10),
  signedunitid bigint,
  unitname nvarchar(50),
  workaddr nvarchar(50),
  homeaddr nvarchar(50),
  hometelno varchar(20),
  cellphoneno varchar(20),
  qq varchar(20),
  email varchar(50),
  homezip varchar(10),
  linkmanname nvarchar(15),
  linkmantelno varchar(20),
  linkmanrelation nvarchar(10),
  nowadd nvarchar(50),
  holdadd nvarchar(15),
  holdnumber varchar(20),
  fkdq varchar(20),
  sqgd varchar(1),
  dqbs varchar(1),
  sftx varchar(1),
  note1 varchar(10),
  note2 varchar(10),
  note3 varchar(10),
  receivemsgflag varchar(1) not null default '0',
  receiveqqflag varchar(1) not null default '0',
  cardno varchar(20) collate QELCI not null default ' ',
  typeid varchar(20),
  score numeric(18,2) not null default 0,
  cliamt money not null default 0,
  disamt money not null default 0,
  photo nvarchar(200),
  inhoscode varchar(20),
  iptimes int not null default 0,
  optdate datetime,
  state int not null default 0
);
create unique index if not exists ux_cli_patient_code on t_cli_patient(code collate QELCI);
create index if not exists ix_cli_patient_card on t_cli_patient(cardno collate QELCI);

create table if not exists T_Bas_Card (
  id integer primary key autoincrement,
  cardno varchar(20) collate QELCI not null,
  CardClassID varchar(10) collate QELCI not null default '0',
  typeid varchar(20),
  groupno bigint,
  amount money not null default 0,
  cashmt money not null default 0,
  disamt money not null default 0,
  salemanid varchar(10),
  areaid varchar(10),
  organizerid varchar(10),
  opterid varchar(20),
  selfflag varchar(1) not null default '0',
  validity varchar(1) not null default '0',
  startdate datetime,
  enddate datetime,
  limitType varchar(1) not null default '0',
  MaxDisTimeS int not null default 0,
  MaxDisAmt int not null default 0,
  state int not null default 0,
  patientid varchar(20) not null default '',
  Issueer varchar(20),
  Issuedate datetime,
  optdatetime datetime,
  password varchar(100) not null default '',
  passErrTimes int not null default 0,
  score numeric(18,2) not null default 0,
  ts timestamp
);
create unique index if not exists ux_bas_card_class_no
  on T_Bas_Card(CardClassID collate QELCI, cardno collate QELCI);
create index if not exists ix_bas_card_no on T_Bas_Card(cardno collate QELCI);

create table if not exists T_Bas_Member_Type_Score (
  id bigint primary key,
  insertid bigint not null,
  ClassID varchar(10) not null,
  MarketID varchar(10) not null,
  name nvarchar(50) not null,
  pinyin varchar(50),
  wb varchar(50),
  scorerate numeric(18,4) not null default 0,
  minscore numeric(18,2) not null default 0,
  maxscore numeric(18,2) not null default 0,
  scorerank int not null default 1,
  state int not null default 0,
  discountid bigint not null default 0
);

create table if not exists T_Bas_Jifen_Record (
  id integer primary key autoincrement,
  PatientID varchar(20) not null,
  cardno varchar(20) not null default '',
  Type varchar(20),
  jfRate numeric(18,4) not null default 0,
  amount money not null default 0,
  jifen numeric(18,2) not null default 0,
  Memo nvarchar(200) not null default '',
  opterID varchar(20),
  optdate datetime
);
create index if not exists ix_bas_jifen_record_patient on T_Bas_Jifen_Record(PatientID);

-- Card classes (93) and member types (94).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (93, '0', '就诊卡', '', '', 'jzk', '', 1),
  (93, '1', '会员卡(限优惠)', '', '', 'hyk', '', 2),
  (93, '2', '会员卡', '', '', 'hyk', '', 3),
  (94, '1', '普通会员', '', '', 'pthy', '', 1),
  (94, '2', 'VIP会员', '', '', 'viphy', '', 2);

-- One level per setting: a visit-card level earning 1 point per yuan, a member level
-- earning 2.
insert or ignore into T_Bas_Member_Type_Score(id, insertid, ClassID, MarketID, name, pinyin,
    scorerate, minscore, maxscore, scorerank) values
  (9001, 9000, '0', '1', '普通', 'pt', 1, 0, 100000, 1),
  (9011, 9010, '1', '2', '金卡', 'jk', 2, 0, 100000, 1),
  (9021, 9020, '2', '2', '银卡', 'yk', 2, 0, 100000, 1);

-- Members: a visit card, a member card of class "1" (balance on the card), a member card
-- of class "2" shared by two patients, and a patient without a card.
insert or ignore into t_cli_patient(id, code, name, pinyin, sex, cardno, typeid, score, cliamt,
    disamt, optdate) values
  (7001, '00000001', '钱进', 'qj', '1', 'JZ0001', '9001', 10, 200, 20, '2026-01-02 09:00:00'),
  (7002, '00000002', '孙丽', 'sl', '2', 'HY1001', '9011', 0, 0, 0, '2026-01-02 09:10:00'),
  (7003, '00000003', '李强', 'lq', '1', 'HY2001', '9021', 0, 300, 50, '2026-01-02 09:20:00'),
  (7004, '00000004', '李小强', 'lxq', '1', 'HY2001', '9021', 0, 300, 50, '2026-01-02 09:30:00'),
  (7005, '00000005', '周平', 'zp', '2', ' ', '', 0, 0, 0, '2026-01-02 09:40:00');

insert or ignore into T_Bas_Card(id, cardno, CardClassID, typeid, groupno, amount, cashmt, disamt,
    selfflag, validity, state, patientid, score, optdatetime) values
  (1, 'JZ0001', '0', '9001', 9100, 220, 200, 0, '1', '0', 1, '7001', 0, '2026-01-02 09:00:00'),
  (2, 'HY1001', '1', '9011', 9101, 650, 500, 150, '1', '0', 1, '7002', 40, '2026-01-02 09:10:00'),
  (3, 'HY2001', '2', '9021', 9102, 350, 300, 50, '0', '0', 1, '7003', 80, '2026-01-02 09:20:00');
