-- A lookup table for the lookup edit: code, name and the two input-method keys, with the
-- drop-down columns in the data dictionary and a lookup field whose SQL searches it.
create table if not exists t_bas_drug_dict (
  code varchar(20) collate QELCI not null primary key,
  name nvarchar(60) collate QELCI not null,
  spec nvarchar(40),
  pinyin varchar(20) collate QELCI,
  wb varchar(20) collate QELCI
);

insert or ignore into t_bas_drug_dict(code, name, spec, pinyin, wb) values
  ('D001', '阿莫西林胶囊', '0.25g*24', 'amxljn', 'bavs'),
  ('D002', '布洛芬缓释胶囊', '0.3g*20', 'blfhsjn', 'dias'),
  ('D003', '头孢克肟片', '0.1g*6', 'tbkwp', 'ueft'),
  ('D004', '复方甘草片', '100片', 'ffgcp', 'tyaj'),
  ('D005', '葡萄糖注射液', '250ml:12.5g', 'pttzsy', 'aaoi');

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_ShowLen, f_DisplayName, f_UseState, f_SQL, f_DataIndex, f_ShowIndex, f_Align) values
  ('t_bas_drug_dict', '药品查找', 1, 1, 'code', 'varchar', '60', '编码', '1', null, null, null, '0'),
  ('t_bas_drug_dict', '药品查找', 2, 2, 'name', 'nvarchar', '160', '名称', '1', null, null, null, '0'),
  ('t_bas_drug_dict', '药品查找', 3, 3, 'spec', 'nvarchar', '100', '规格', '1', null, null, null, '0'),
  ('t_bas_drug_dict', '药品查找', 4, 4, 'pinyin', 'varchar', '60', '拼音', '1', null, null, null, '0'),
  ('t_bas_drug_dict', '药品查找', 5, 5, 'wb', 'varchar', '60', '五笔', '0', null, null, null, '0'),
  ('t_bas_drug_dict', '药品录入', 1, 1, 'drugcode', 'varchar', '160', '药品', '1',
   'select code, name, spec, pinyin, wb from t_bas_drug_dict where (code like ''{QELHISV3}%'' or name like ''%{QELHISV3}%'' or pinyin like ''{QELHISV3}%'' or wb like ''{QELHISV3}%'')',
   '0', '1', '0');
